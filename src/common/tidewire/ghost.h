// Registry values left by source adapters that are gone ("ghosts"): their
// TCP/IP interface key may still hold an address that a new adapter is about
// to take.
#pragma once

#include <string>
#include <vector>

#include "common/tidewire/backend.h"

namespace tidewire {

// The first record, in order, whose address list holds address as an item
// of exactly that text; nullptr when none does.
const AdapterRecord* lookupGhostNIC(const AdapterRecords& records, const std::string& address,
                                    const TextForms& forms);

// Clears the "IPAddress" value of the ghost's TCP/IP interface key unless an
// enabled adapter has the ghost's Index.
//
// tidewire's: explained step by step; a registry failure never stops the caller.
Error clearGhostNICLogged(Backend& backend, const AdapterRecords& records, const std::string& address,
                          const std::vector<NIC>& enabledNics);
// wmi-tidewire's: terse; the registry operation's failure is returned.
Error clearGhostNICTerse(Backend& backend, const AdapterRecords& records, const std::string& address,
                         const std::vector<NIC>& enabledNics);

// An enabled adapter has this "Index" text.
bool HasIndex(const std::vector<NIC>& nics, const std::string& index);

}  // namespace tidewire

/*
 * Gives Error an empty text on success, and a printed form that quotes any failure.
 */
#include "util/error.h"

#include <ostream>

namespace util {

const std::string& Error::text() const {
  static const std::string kEmpty;
  return text_ ? *text_ : kEmpty;
}

std::ostream& operator<<(std::ostream& os, const Error& err) {
  return err ? os << '"' << *err << '"' : os << "no error";
}

}  // namespace util

# Third-party code comes from Debian packages only (scripts/setup.sh).
find_package(Threads REQUIRED)

add_library(dep_json INTERFACE)
if(WIN32)
  # Header-only, so the host package serves the Windows build too, from a
  # folder of its own: the host's include folder must not reach mingw-w64.
  find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp REQUIRED NO_CMAKE_FIND_ROOT_PATH
    PATHS /usr/include NO_DEFAULT_PATH)
  set(_json_dir ${CMAKE_BINARY_DIR}/deps/include)
  file(MAKE_DIRECTORY ${_json_dir})
  file(CREATE_LINK ${NLOHMANN_JSON_INCLUDE_DIR}/nlohmann ${_json_dir}/nlohmann SYMBOLIC)
  target_include_directories(dep_json SYSTEM INTERFACE ${_json_dir})
else()
  find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp REQUIRED)
  target_include_directories(dep_json SYSTEM INTERFACE ${NLOHMANN_JSON_INCLUDE_DIR})
endif()

# The editor's configuration store, the only user of these two, is not built
# for Windows: Debian ships neither for mingw-w64.
if(WIN32)
  return()
endif()

# Header-only mode: the package's CMake config points at the amd64 shared
# library, which the static 32-bit build cannot use.
find_path(TOMLPP_INCLUDE_DIR toml++/toml.h REQUIRED)
add_library(dep_toml INTERFACE)
target_include_directories(dep_toml SYSTEM INTERFACE ${TOMLPP_INCLUDE_DIR})
target_compile_definitions(dep_toml INTERFACE TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=0)

find_path(YAML_INCLUDE_DIR yaml.h REQUIRED)
# The static archive first: the 32-bit build links fully static.
find_library(YAML_LIBRARY NAMES libyaml.a yaml REQUIRED)
add_library(dep_yaml INTERFACE)
target_include_directories(dep_yaml SYSTEM INTERFACE ${YAML_INCLUDE_DIR})
target_link_libraries(dep_yaml INTERFACE ${YAML_LIBRARY})

# Protocol buffers: the host's protoc generates the code at build time; the
# runtime is the target's archive (the i386 one in the 32-bit build).
find_program(PROTOC_EXECUTABLE protoc REQUIRED)
find_path(PROTOBUF_INCLUDE_DIR google/protobuf/message.h REQUIRED)
find_library(PROTOBUF_LIBRARY NAMES libprotobuf.a protobuf REQUIRED)
# The well-known types' schemas (any.proto, timestamp.proto) ship beside the headers.
set(PROTOBUF_PROTO_DIR ${PROTOBUF_INCLUDE_DIR})
add_library(dep_protobuf INTERFACE)
target_include_directories(dep_protobuf SYSTEM INTERFACE ${PROTOBUF_INCLUDE_DIR})
target_link_libraries(dep_protobuf INTERFACE ${PROTOBUF_LIBRARY} Threads::Threads)

# zlib: only the tests use it, as an independent gzip decoder.
find_path(ZLIB_INCLUDE_DIR zlib.h REQUIRED)
find_library(ZLIB_LIBRARY NAMES libz.a z REQUIRED)
add_library(dep_zlib INTERFACE)
target_include_directories(dep_zlib SYSTEM INTERFACE ${ZLIB_INCLUDE_DIR})
target_link_libraries(dep_zlib INTERFACE ${ZLIB_LIBRARY})

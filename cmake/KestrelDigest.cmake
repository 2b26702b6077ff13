# cmake -DTOOL=<kestrel> -DOUT=<file.cpp> -P KestrelDigest.cmake
# Writes the SHA-256 of the built kestrel as a C++ constant; the file changes only
# when the digest does.
file(SHA256 "${TOOL}" digest)
set(text "// Generated from the built kestrel; do not edit.\n#include \"core/kestrel_digest.h\"\n\nconst char* const kestrelSha256 = \"${digest}\";\n")
set(current "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" current)
endif()
if(NOT current STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()

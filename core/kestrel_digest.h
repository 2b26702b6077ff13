#pragma once
// The SHA-256 (lower-case hex) of the kestrel built together with this app,
// generated at build time: the installer makes only that file setuid root.
extern const char* const kestrelSha256;

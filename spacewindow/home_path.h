#pragma once
// Paths as the space window's tabs show them.
#include <string>

// `path` with the home folder replaced by "~" when it is the home folder or lies
// below it ("/home/ann/x" -> "~/x"; "/home/anna" stays as it is for home "/home/ann").
std::string homeShortened(const std::string& path, const std::string& home);

// The folder a file lies in, home shortened: "/home/ann/Videos/a.mov" -> "~/Videos",
// "/x" -> "/".
std::string locationText(const std::string& path, const std::string& home);
// The same with a trailing "/": "~/Videos/", "/media/card/"; a file at the root gives "/".
std::string locationTextSlash(const std::string& path, const std::string& home);

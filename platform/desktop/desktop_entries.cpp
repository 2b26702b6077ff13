/*
 * Finds .desktop files, reads them into entries and starts programs from them. load() goes through
 * searchDirs() in order; collect() gives each file its id and hands the text to parse(), and the
 * first file to claim an id wins. For launch(), splitExec() turns the Exec line into arguments,
 * programPath() finds the program and spawnDetached starts it. The environment and the folders are
 * read anew on each call.
 */
#include "platform/desktop/desktop_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/runtime/paths.h"

namespace fs = std::filesystem;

namespace DesktopEntries {

namespace {

// Empty parts are dropped, so "/a::/b:" gives "/a" and "/b". Callers rely on this: programPath()
// looks at the first character of each part without a length check.
std::vector<std::string> splitColon(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= s.size()) {
        size_t j = s.find(':', i);
        if (j == std::string::npos) j = s.size();
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Locale keys to try, most specific first: lang_COUNTRY@MOD, lang_COUNTRY, lang@MOD, lang.
std::vector<std::string> localeKeys(const std::string& locale) {
    std::string l = locale;
    std::string mod;
    // The modifier stands last and is cut off first, then the encoding: "sr_RS.UTF-8@latin" leaves
    // "sr_RS" and "latin", and gives the keys sr_RS@latin, sr_RS, sr@latin and sr.
    if (auto at = l.find('@'); at != std::string::npos) {
        mod = l.substr(at + 1);
        l.resize(at);
    }
    if (auto dot = l.find('.'); dot != std::string::npos) l.resize(dot);
    // These locales mean untranslated text; with no keys, parse() keeps the plain Name.
    if (l.empty() || l == "C" || l == "POSIX") return {};
    std::string lang = l, country;
    if (auto us = l.find('_'); us != std::string::npos) {
        lang = l.substr(0, us);
        country = l.substr(us + 1);
    }
    std::vector<std::string> keys;
    if (!country.empty() && !mod.empty()) keys.push_back(lang + "_" + country + "@" + mod);
    if (!country.empty()) keys.push_back(lang + "_" + country);
    if (!mod.empty()) keys.push_back(lang + "@" + mod);
    keys.push_back(lang);
    return keys;
}

// First word of an Exec line, with the desktop-entry quoting removed.
std::string firstWord(const std::string& exec) {
    std::string out;
    size_t i = 0;
    while (i < exec.size() && exec[i] == ' ') ++i;
    // A quoted word may hold spaces and ends at the next quote that has no backslash before it;
    // the backslash itself is dropped.
    if (i < exec.size() && exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            out += exec[i];
        }
        return out;
    }
    while (i < exec.size() && exec[i] != ' ') out += exec[i++];
    return out;
}

// The first of two passes over Exec: two backslashes and a quote in the file become one backslash
// and a quote here, which firstWord() and splitExec() then read, inside quotes, as a plain quote.
// A single backslash at the very end stays.
std::string unescapeValue(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            // Other escapes stay as written: Exec's quoting rules read them next.
            char c = v[++i];
            if (c == 's') out += ' ';
            else if (c == 'n') out += '\n';
            else if (c == 't') out += '\t';
            else if (c == 'r') out += '\r';
            else if (c == '\\') out += '\\';
            else out += {'\\', c};
        } else {
            out += v[i];
        }
    }
    return out;
}

// The entry file's text: a regular file of at most maxEntryBytes. A pipe, device or
// anything larger is skipped, never waited on or read to its end. Entries may be
// links (distributions install them so): links are followed.
std::optional<std::string> readEntryFile(const fs::path& p) {
    // Not even opened unless regular: opening some devices does something by itself.
    struct stat named;
    if (::stat(p.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return std::nullopt;
    // The path may name something else by now, so fstat checks again what was really opened.
    // O_NONBLOCK keeps the open from waiting on a pipe, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxEntryBytes) {
        std::string bytes;
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // A signal interrupted the read before any data came; it is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // Set only at the end of the file, so a read error or a file that grew too large
                // gives nothing, not half an entry.
                if (n == 0) text = std::move(bytes);
                break;
            }
            bytes.append(buf, size_t(n));
            // It may have grown since fstat.
            if (bytes.size() > size_t(maxEntryBytes)) break;
        }
    }
    ::close(fd);
    return text;
}

void collect(const fs::path& root, const fs::path& dir, const std::string& locale, std::set<std::string>& ids,
             std::vector<DesktopEntry>& out, int depth) {
    std::error_code ec;
    std::vector<fs::directory_entry> items;
    // The error_code forms do not throw: a missing folder gives no items, and an error midway ends
    // the listing with those already read.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) items.push_back(*it);
    // Directory order is unspecified. Sorting makes the result repeatable, also when two files
    // share an id, as "a/b.desktop" and "a-b.desktop" do.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    for (const auto& item : items) {
        const fs::path& p = item.path();
        if (item.is_directory(ec)) {
            // The root is depth 0, so folders up to four levels below it are read. is_directory
            // follows links, and the limit also ends a link that leads back to a parent.
            if (depth < 4) collect(root, p, locale, ids, out, depth + 1);
            continue;
        }
        if (p.extension() != ".desktop") continue;
        // Desktop-file id: the path below applications/ with '/' turned into '-'.
        std::string rel = p.lexically_relative(root).string();
        // Removes the 8 characters of ".desktop", which the extension check has made sure of:
        // "kde/viewer.desktop" becomes "kde-viewer".
        rel.resize(rel.size() - 8);
        for (char& c : rel)
            if (c == '/') c = '-';
        // The id is claimed before the file is read, so an entry that is hidden or unreadable
        // still masks the same id in later folders. A user's Hidden=true can remove a system entry
        // this way.
        if (!ids.insert(rel).second) continue;  // an earlier folder already has this id
        const std::optional<std::string> text = readEntryFile(p);
        if (!text) continue;
        if (auto e = parse(*text, rel, locale)) {
            e->file = p.string();
            out.push_back(std::move(*e));
        }
    }
}

}  // namespace

std::string userLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // An empty variable counts as unset, so an empty LC_ALL does not hide LANG.
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return {};
}

std::vector<std::string> searchDirs() {
    // The user's own folder comes first, so its entries win over system ones with the same id.
    std::vector<std::string> dirs{Paths::dataHome() + "/applications"};
    const char* env = std::getenv("XDG_DATA_DIRS");
    std::string list = env && *env ? env : "/usr/local/share:/usr/share";
    // Relative folders are ignored, as they would depend on the working directory.
    for (const auto& d : splitColon(list))
        if (!d.empty() && d[0] == '/') dirs.push_back(d + "/applications");
    return dirs;
}

std::optional<DesktopEntry> parse(const std::string& text, const std::string& id, const std::string& locale) {
    std::map<std::string, std::string> kv;
    bool inMain = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Files with CRLF line ends leave a carriage return that would otherwise become part of
        // the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Other groups, such as desktop actions, have a Name and Exec of their own that must
            // not be taken for the entry's.
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Splits at the first '=', so a value may contain more of them.
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        kv.emplace(key, unescapeValue(value));  // the first occurrence counts
    }
    auto get = [&](const std::string& k) -> std::string {
        auto it = kv.find(k);
        return it == kv.end() ? std::string() : it->second;
    };
    // A missing Type reads as empty and is refused as well.
    if (get("Type") != "Application" || get("Hidden") == "true") return std::nullopt;
    DesktopEntry e;
    e.id = id;
    std::string name = get("Name");
    // With de_DE, Name[de_DE] is tried before Name[de]; the plain Name stays when neither exists.
    for (const auto& key : localeKeys(locale)) {
        auto it = kv.find("Name[" + key + "]");
        if (it != kv.end()) {
            name = it->second;
            break;
        }
    }
    e.name = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    e.exec = firstWord(get("Exec"));
    // The whole line is kept beside the first word, because launch() needs the arguments too.
    e.execLine = get("Exec");
    e.workingDirectory = get("Path");
    e.tryExec = get("TryExec");
    e.startupWMClass = get("StartupWMClass");
    e.noDisplay = get("NoDisplay") == "true";
    return e;
}

std::vector<DesktopEntry> load() {
    std::vector<DesktopEntry> out;
    // One set for all folders, which is what lets an earlier folder mask a later one.
    std::set<std::string> ids;
    const std::string locale = userLocale();
    for (const auto& dir : searchDirs()) collect(dir, dir, locale, ids, out, 0);
    return out;
}

std::optional<std::string> programPath(const std::string& program) {
    if (program.empty()) return std::nullopt;
    // An absolute path is returned without a look at the file; resolveProgram() notices a missing
    // one when canonical fails.
    if (program[0] == '/') return program;
    // A name such as "bin/tool" would depend on the working directory, so it is refused and not
    // searched for in PATH.
    if (program.find('/') != std::string::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    for (const auto& dir : splitColon(path ? path : "/usr/local/bin:/usr/bin:/bin")) {
        if (dir[0] != '/') continue;  // never a folder relative to wherever we run
        std::string candidate = dir + "/" + program;
        struct stat st;
        // access alone would accept a directory, for which X_OK means it may be entered; hence the
        // check for a regular file.
        if (access(candidate.c_str(), X_OK) == 0 && ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> resolveProgram(const std::string& program) {
    auto path = programPath(program);
    if (!path) return std::nullopt;
    std::error_code ec;
    // Follows all links, so two names for the same file give the same path.
    auto c = fs::canonical(*path, ec);
    if (ec) return std::nullopt;
    return c.string();
}

// Splits at blanks, removes quotes and drops field codes: app "my file" %F x%% gives app, my file
// and x%.
std::optional<std::vector<std::string>> splitExec(const std::string& execLine) {
    std::vector<std::string> argv;
    std::string word;
    // inWord is kept apart from the word's text so that an empty pair of quotes still yields an
    // empty argument.
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < execLine.size(); ++i) {
        const char c = execLine[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < execLine.size()) {
                word += execLine[++i];
            } else if (c == '%' && i + 1 < execLine.size()) {
                // Inside quotes a field code is dropped just the same, and "%%" becomes "%".
                if (execLine[++i] == '%') word += '%';
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) argv.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is emptied before the next word.
            word.clear();
            inWord = false;
            continue;
        }
        if (c == '"') {
            // A quote may open in the middle of a word, which then goes on: a"b c"d is the single
            // argument ab cd.
            quoted = inWord = true;
        } else if (c == '%' && i + 1 < execLine.size()) {
            // A field code alone makes no argument: "%F" vanishes, "x%f" is "x".
            if (execLine[++i] == '%') {
                word += '%';
                inWord = true;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    // Without its closing quote the line's end is unknown, so the whole line is refused.
    if (quoted) return std::nullopt;
    if (inWord) argv.push_back(std::move(word));
    // Guarantees a non-empty first word, which launch() takes as the program.
    if (argv.empty() || argv[0].empty()) return std::nullopt;
    return argv;
}

DetachedSpawn launch(const DesktopEntry& entry) {
    DetachedSpawn failed;
    auto argv = splitExec(entry.execLine);
    if (!argv) {
        failed.launchError = "the entry has no usable Exec line";
        return failed;
    }
    auto program = programPath(argv->front());
    if (!program) {
        failed.launchError = "program not found";
        return failed;
    }
    // The program is passed separately, so its word must not remain among the arguments.
    argv->erase(argv->begin());
    return spawnDetached(*program, *argv, entry.workingDirectory);
}

// Returns a copy of the first match, so the result stays valid after the list is gone.
std::optional<DesktopEntry> find(const std::vector<DesktopEntry>& entries, const std::string& id) {
    for (const auto& e : entries)
        if (e.id == id) return e;
    return std::nullopt;
}

}  // namespace DesktopEntries

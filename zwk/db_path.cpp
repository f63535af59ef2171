// Disk names of the file database: confinement to the data tree and letter-case-blind lookup of
// loose files, since data files and scripts name them as a case-blind file system would.
#include "zwk/db.h"

#include "zwk/debug.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Folds only the 26 ASCII letters, whatever the locale: 'A' (65) plus 32 becomes 'a' (97). Other
// bytes must be equal, so accented UTF-8 letters that differ in case do not match.
bool same_letters(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x + 32);
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y + 32);
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool db_map_disk_path(const char* folder, const char* name, char* out, size_t out_size)
{
    namespace fs = std::filesystem;
    if (name == nullptr || out == nullptr || out_size == 0) {
        return false;
    }
    // Cleared before a name can be refused, so a caller that overlooks a false result finds an
    // empty string instead of stale bytes.
    out[0] = '\0';
    // OR with 0x20 folds a capital to lower case, so C: and c: are both caught, even with no
    // separator after the colon, as in C:maps.
    if (name[0] == '/' || name[0] == '\\' || (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':')) {
        debug_print("db_map_disk_path: refused absolute name %s\n", name);
        return false;
    }
    std::string base;
    if (folder != nullptr && folder[0] != '\0') {
        base = folder;
        for (char& c : base) {
            if (c == '\\') {
                c = '/';
            }
        }
        if (base.back() != '/') {
            base.push_back('/');
        }
    }
    std::string result = base;
    bool probing = true;
    std::error_code ec;
    const char* p = name;
    while (*p != '\0') {
        const char* stop = p;
        while (*stop != '\0' && *stop != '\\' && *stop != '/') {
            ++stop;
        }
        const std::string component(p, size_t(stop - p));
        p = *stop != '\0' ? stop + 1 : stop;
        // Doubled separators and single dots add nothing: a/.//b yields just a and b.
        if (component.empty() || component == ".") {
            continue;
        }
        // Tests the whole component, so a/../b is refused although it would stay inside the
        // folder, while a..b passes as an ordinary name.
        if (component == "..") {
            debug_print("db_map_disk_path: refused name leaving the data tree %s\n", name);
            return false;
        }
        std::string chosen = component;
        if (probing && !fs::exists(fs::path(result + component), ec)) {
            // Stays false unless the scan finds a match. Nothing can exist beneath a missing
            // folder, so later components are then taken as given without further disk lookups.
            probing = false;
            const fs::path dir = result.empty() ? fs::path(".") : fs::path(result);
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string entry = it->path().filename().string();
                if (same_letters(entry, component)) {
                    chosen = entry;
                    probing = true;
                    break;
                }
            }
        }
        if (!result.empty() && result.back() != '/') {
            result.push_back('/');
        }
        result += chosen;
    }
    // The terminator needs a byte too: a 10-character path fits an out_size of 11 but not 10.
    if (result.size() + 1 > out_size) {
        debug_print("db_map_disk_path: name too long %s\n", name);
        return false;
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return true;
}

// DOS names for host names, and DOS wildcards. Pure functions, no disk.
//
// A host name that fits the 8.3 form (one to eight name characters, an
// optional full stop and one to three extension characters, all of them
// characters DOS allows) is shown upper-cased. Any other name, and every name
// whose upper-cased form another name in the same directory shares, is shown
// under an alias NAME~N.EXT: the name cleaned of characters DOS refuses, cut
// to leave room for "~N", with the lowest N that no other name of the
// directory shows. Aliases are handed out in the byte order of the host
// names, so the same directory always gives the same aliases.
//
// Wildcards compare the 8-character name and the 3-character extension apart,
// as DOS does: "*" fills the rest of its field with "?", and "?" matches any
// character or none. So "*.*" matches every name and "*" only names without
// an extension.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pc::dosname {

// A character DOS accepts in a name (letters of either case, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~).
bool validChar(char c);
// The name fits the 8.3 form ("." and ".." do not).
bool isShortName(std::string_view name);
// ASCII letters upper-cased, every other byte kept.
std::string upper(std::string_view s);
// The DOS names of a directory's host names, index for index.
std::vector<std::string> displayNames(const std::vector<std::string>& hostNames);

bool hasWildcards(std::string_view s);
// The 11-character form (name and extension, blank-padded) DOS compares:
// "*.TXT" is "????????TXT"; "." and ".." are kept as such.
std::string fcbForm(std::string_view nameOrPattern);
// A DOS name matches a pattern (any case).
bool matches(std::string_view pattern, std::string_view dosName);

// The entry a path component names: the host name written exactly, else the
// only host name equal to it in any case, else the entry shown under that
// name (an alias). -1 when none does.
int lookup(std::string_view component, const std::vector<std::string>& hostNames,
           const std::vector<std::string>& dosNames);

}  // namespace pc::dosname

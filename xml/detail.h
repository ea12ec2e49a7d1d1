// Helpers shared by the engine's source files; not part of the public interface.
#pragma once

#include <cstdint>

namespace xml::detail {

// NameMatches for a name that is not terminated: the word equals the first characters of the
// name, and the name ends there or goes on with one of " =/[]".
bool WordMatchesName(const char16_t* word, int32_t wordLength, const char16_t* name,
                     int32_t nameLength, bool ignoreCase);

}  // namespace xml::detail

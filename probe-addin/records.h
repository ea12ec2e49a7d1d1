// Records as the add-in holds them; their wire forms are in interfaces.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A label of an analyzer module. The add-in of this system uses only the name.
struct LabelRecord {
    std::u16string name;
    std::u16string text;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    std::int32_t value = 0;

    bool operator==(const LabelRecord&) const = default;
};

// Records of the list services 26 (and IcvProbeSystem2 op 2), 39 and 48.
struct Record26 {
    std::u16string first;
    std::u16string second;
    std::int32_t value = 0;
    bool flag = false;

    bool operator==(const Record26&) const = default;
};

struct Record39 {
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    bool flag = false;
    std::u16string text;

    bool operator==(const Record39&) const = default;
};

struct Record48 {
    std::u16string text;
    std::int32_t value = 0;

    bool operator==(const Record48&) const = default;
};

/*
 * Converts the host's wire records into the add-in's records, frees what the host allocated inside
 * them, and builds label records in the add-in's own allocation for the host to read. FreeWire
 * leaves every freed field null, so wires left half built by a failed ToWire are freed the same
 * way. LabelRecordsIn pairs ToWire per element in its constructor with FreeWire per element in its
 * destructor.
 */
#include "probe-addin/host_call.h"

#include <cstring>
#include <new>

namespace cv::marshal {

using platform::BstrText;

namespace {

void FreeBstr(BSTR& text) {
    // The owner frees the string on leaving scope; nulling the field keeps it from being freed
    // twice.
    platform::unique_bstr owner(text);
    text = nullptr;
}

}  // namespace

Record26 FromWire(const Record26Wire& wire) {
    // The flag is true only when it is exactly 1.
    return {BstrText(wire.first), BstrText(wire.second), wire.value, wire.flag == 1};
}

Record39 FromWire(const Record39Wire& wire) {
    return {wire.a, wire.b, wire.c, wire.d, wire.flag == 1, BstrText(wire.text)};
}

Record48 FromWire(const Record48Wire& wire) {
    return {BstrText(wire.text), wire.value};
}

LabelRecord FromWire(const LabelRecordWire& wire) {
    LabelRecord record{BstrText(wire.name), BstrText(wire.text), {}, wire.value};
    // Pairs are stored flat, two LONGs each; a null array or a non-positive count gives no pairs.
    if (wire.pairs && wire.pairCount > 0) {
        record.pairs.reserve(static_cast<std::size_t>(wire.pairCount));
        for (LONG i = 0; i < wire.pairCount; ++i)
            record.pairs.emplace_back(wire.pairs[2 * i], wire.pairs[2 * i + 1]);
    }
    return record;
}

void FreeWire(Record26Wire& wire) {
    FreeBstr(wire.first);
    FreeBstr(wire.second);
}

void FreeWire(Record39Wire& wire) {
    FreeBstr(wire.text);
}

void FreeWire(Record48Wire& wire) {
    FreeBstr(wire.text);
}

void FreeWire(LabelRecordWire& wire) {
    FreeBstr(wire.name);
    FreeBstr(wire.text);
    platform::unique_cotaskmem_ptr<LONG> pairs(wire.pairs);
    wire.pairs = nullptr;
    wire.pairCount = 0;
}

bool ToWire(const LabelRecord& record, LabelRecordWire& wire) {
    // Starting from a zeroed wire lets FreeWire run on it whichever step fails.
    wire = {};
    // The value field is not taken from the add-in's record: what the host expects there is its
    // own.
    wire.name = platform::AllocBstr(record.name);
    wire.text = platform::AllocBstr(record.text);
    if (!wire.name || !wire.text) return false;
    if (record.pairs.empty()) return true;
    const std::size_t count = record.pairs.size();
    // Keeps 2 * count within a positive LONG, so the count fits pairCount.
    if (count > 0x3FFFFFFF) return false;
    wire.pairs = static_cast<LONG*>(CoTaskMemAlloc(count * 2 * sizeof(LONG)));
    if (!wire.pairs) return false;
    wire.pairCount = static_cast<LONG>(count);
    for (std::size_t i = 0; i < count; ++i) {
        wire.pairs[2 * i] = record.pairs[i].first;
        wire.pairs[2 * i + 1] = record.pairs[i].second;
    }
    return true;
}

LabelRecordsIn::LabelRecordsIn(Param records) {
    if (records.empty()) return;
    if (records.size() > 0x0FFFFFFF) {
        ready = false;
        return;
    }
    const std::size_t bytes = records.size() * sizeof(LabelRecordWire);
    array.reset(static_cast<LabelRecordWire*>(CoTaskMemAlloc(bytes)));
    if (!array) {
        ready = false;
        return;
    }
    // Zeroing first lets the destructor free every element, including those left half built by a
    // failed ToWire.
    std::memset(array.get(), 0, bytes);
    // The loop goes on after a failure, so every element is built or zeroed before the destructor
    // frees all count of them.
    count = static_cast<LONG>(records.size());
    for (LONG i = 0; i < count; ++i)
        if (!ToWire(records[static_cast<std::size_t>(i)], array.get()[i])) ready = false;
}

LabelRecordsIn::~LabelRecordsIn() {
    for (LONG i = 0; i < count; ++i)
        FreeWire(array.get()[i]);
}

}  // namespace cv::marshal

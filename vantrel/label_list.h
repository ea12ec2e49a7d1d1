// An ordered list of label names without duplicates: insertion order is kept, names compare
// exactly, and membership, insertion and removal take constant time.
#pragma once

#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

class LabelList {
public:
    LabelList() = default;
    LabelList(const LabelList&) = delete;  // the index views the list's own nodes
    LabelList& operator=(const LabelList&) = delete;

    using const_iterator = std::list<std::u16string>::const_iterator;

    bool Contains(std::u16string_view name) const { return index_.count(name) != 0; }
    // Appends `name` unless an equal name is in the list; true when it was added.
    bool Add(std::u16string_view name);
    // Removes the equal name; true when there was one.
    bool Remove(std::u16string_view name);
    // Add when `include`, else Remove.
    void Set(std::u16string_view name, bool include) {
        if (include)
            Add(name);
        else
            Remove(name);
    }
    void Clear();

    std::size_t size() const { return names_.size(); }
    bool empty() const { return names_.empty(); }
    const_iterator begin() const { return names_.begin(); }
    const_iterator end() const { return names_.end(); }

private:
    std::list<std::u16string> names_;
    // Keys view the names in the list, whose nodes never move.
    std::unordered_map<std::u16string_view, const_iterator> index_;
};

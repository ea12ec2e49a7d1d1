/*
 * Keeps names_ and index_ in step: each add appends a node and indexes a view of that node's own
 * string, and a removal drops the index entry before it frees the node.
 */
#include "vantrel/label_list.h"

bool LabelList::Add(std::u16string_view name) {
    if (index_.count(name)) return false;
    names_.emplace_back(name);
    const_iterator added = std::prev(names_.end());
    index_.emplace(*added, added);
    return true;
}

bool LabelList::Remove(std::u16string_view name) {
    auto found = index_.find(name);
    if (found == index_.end()) return false;
    const const_iterator node = found->second;
    index_.erase(found);  // before the node its key views
    names_.erase(node);
    return true;
}

void LabelList::Clear() {
    index_.clear();
    names_.clear();
}

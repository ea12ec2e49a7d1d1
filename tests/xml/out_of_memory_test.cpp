// Edits when memory runs out: whichever allocation fails, the edit throws std::bad_alloc and the
// index still matches the text. This program replaces the global operator new to fail on demand,
// which is why it is a program of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

#include "tests/xml/index_match.h"

namespace {
int allocationsLeft = -1;  // before one fails; -1: none fails
}  // namespace

void* operator new(std::size_t size) {
    if (allocationsLeft == 0) {
        allocationsLeft = -1;
        throw std::bad_alloc();
    }
    if (allocationsLeft > 0) --allocationsLeft;
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace xml {
namespace {

TEST(OutOfMemory, AnEditThatFailsLeavesTheIndexMatchingTheText) {
    const std::u16string long_value(200, u'v');  // markup too long for the writer's stack buffer
    const struct {
        const char* what;
        std::function<bool(CXmlDocument&)> edit;
    } edits[] = {
        {"append", [](CXmlDocument& d) { return d.AddElement(u"n", u"v"); }},
        {"before", [](CXmlDocument& d) { return d.AddElement(u"n", u"v", WRITE_BEFORE); }},
        {"long", [&](CXmlDocument& d) { return d.AddElement(u"n", long_value.c_str(), WRITE_BEFORE); }},
        {"comment", [](CXmlDocument& d) { return d.AddNode(NODE_COMMENT, u"c", WRITE_BEFORE); }},
        {"markup", [](CXmlDocument& d) { return d.AddMarkup(u"<m a='1'><n/></m>", WRITE_BEFORE); }},
        {"inner", [](CXmlDocument& d) { return d.ReplaceInnerMarkup(u"<m/><n>t</n>"); }},
        {"attribute", [](CXmlDocument& d) { return d.SetAttribute(d.MainPosition(), u"k", u"v"); }},
        {"text", [](CXmlDocument& d) { return d.SetElementText(d.MainPosition(), u"new text"); }},
    };
    for (const auto& e : edits)
        for (int k = 0;; ++k) {
            CXmlDocument d(u"<list>\n  <a/>\n  <b x='1'>t</b>\n  <c/>\n</list>\n");
            d.FindElement(u"list");
            d.EnterElement();
            d.FindElement(u"b");
            allocationsLeft = k;
            bool threw = false;
            try {
                e.edit(d);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            allocationsLeft = -1;
            EXPECT_TRUE(testing::IndexMatchesParse(d)) << e.what << ", allocation " << k;
            if (!threw) break;
        }
}

}  // namespace
}  // namespace xml

#include "Platform/NSURLComponents.h"

#include <gtest/gtest.h>

namespace vorlane {

namespace {

std::string resolved(const std::string& path, const std::string& base = "https://h",
                     const std::vector<NSURLQueryItem>& items = {}) {
    NSURLComponents components;
    components.setPath(path);
    components.setQueryItems(items);
    return components.URLRelativeToURL(NSURL::URLWithString(base).value()).absoluteString();
}

TEST(NSURLComponentsTest, ResolvesAPathAgainstItsBase) {
    EXPECT_EQ(resolved("api/x"), "https://h/api/x");
    EXPECT_EQ(resolved("api/x", "https://h/"), "https://h/api/x");
    EXPECT_EQ(resolved("api/x", "https://h/v1"), "https://h/api/x");
    EXPECT_EQ(resolved("api/x", "https://h/v1/"), "https://h/v1/api/x");
    EXPECT_EQ(resolved("/config/x", "https://h/v1/"), "https://h/config/x");
    EXPECT_EQ(resolved("/config/x", "http://127.0.0.1:8780/v1"), "http://127.0.0.1:8780/config/x");
    EXPECT_EQ(resolved("", "https://h/v1?q#f"), "https://h/v1?q#f");
}

TEST(NSURLComponentsTest, IgnoresTheBasesQueryAndFragment) {
    EXPECT_EQ(resolved("b", "https://h/v1/x?q=c/d#e/f"), "https://h/v1/b");
    EXPECT_EQ(resolved("b", "https://h/v1/x#e/f"), "https://h/v1/b");
    EXPECT_EQ(resolved("b", "https://h?q=c/d"), "https://h/b");
    EXPECT_EQ(resolved("/b", "https://h#e/f"), "https://h/b");
    EXPECT_EQ(resolved("b", "https://user:word@Host.Example:8443/v1/"), "https://user:word@Host.Example:8443/v1/b");
    EXPECT_EQ(resolved("b", "http://[::1]:8780/v1/"), "http://[::1]:8780/v1/b");
    EXPECT_EQ(resolved("b", "https://h/%7Ea%2F/"), "https://h/%7Ea%2F/b");
}

TEST(NSURLComponentsTest, QueryAloneKeepsTheBasesPath) {
    EXPECT_EQ(resolved("", "https://h/v1/x?old#f", {{"a", "b"}}), "https://h/v1/x?a=b");
}

TEST(NSURLComponentsTest, ItemsMayBeSetAgain) {
    NSURLComponents components;
    components.setPath("a");
    components.setQueryItems({{"x", "1"}});
    components.setPath("b");
    components.setQueryItems({});
    EXPECT_EQ(components.URLRelativeToURL(NSURL::URLWithString("https://h").value()).absoluteString(), "https://h/b");
}

TEST(NSURLComponentsTest, EncodesAllButPathCharacters) {
    EXPECT_EQ(resolved("a-._~!$&'()*+,;=:@/b"), "https://h/a-._~!$&'()*+,;=:@/b");
    EXPECT_EQ(resolved("a b?c#d%e[f]\"<>"), "https://h/a%20b%3Fc%23d%25e%5Bf%5D%22%3C%3E");
    EXPECT_EQ(resolved("\u00e9\xff"), "https://h/%C3%A9%FF");
    EXPECT_EQ(resolved(std::string("a\0b", 3)), "https://h/a%00b");
}

TEST(NSURLComponentsTest, PathIsNoSchemeAndNoAuthority) {
    EXPECT_EQ(resolved("a:b/c"), "https://h/a:b/c");
    EXPECT_EQ(resolved("http://evil/c"), "https://h/http://evil/c");
    EXPECT_EQ(resolved("//evil/c"), "https://h//evil/c");
    EXPECT_EQ(resolved("/"), "https://h/");
    EXPECT_EQ(resolved("///evil"), "https://h///evil");
    EXPECT_EQ(resolved(".//evil"), "https://h//evil");
    EXPECT_EQ(resolved("/..//evil", "https://h/v1/"), "https://h//evil");
    EXPECT_EQ(resolved("a/..//evil"), "https://h//evil");
    EXPECT_EQ(resolved("javascript:x", "https://h/v1/"), "https://h/v1/javascript:x");
    EXPECT_EQ(resolved("\\\\evil\\x"), "https://h/%5C%5Cevil%5Cx");
}

TEST(NSURLComponentsTest, DotSegmentsAreRemoved) {
    EXPECT_EQ(resolved("a/./b/../c"), "https://h/a/c");
    EXPECT_EQ(resolved("../../a"), "https://h/a");
    EXPECT_EQ(resolved("a/.."), "https://h/");
}

TEST(NSURLComponentsTest, QueryItemsAreEncodedInOrder) {
    EXPECT_EQ(resolved("p", "https://h", {{"b", "2"}, {"a", "1"}}), "https://h/p?b=2&a=1");
    EXPECT_EQ(resolved("p", "https://h", {{"a&=+#%", "x&y=z+1#%2B"}}),
              "https://h/p?a%26%3D%2B%23%25=x%26y%3Dz%2B1%23%252B");
    EXPECT_EQ(resolved("p", "https://h", {{"a", "-._~!$'()*,;:@/?"}}), "https://h/p?a=-._~!$'()*,;:@/?");
    EXPECT_EQ(resolved("p", "https://h", {{"a", "\u00e9 \""}}), "https://h/p?a=%C3%A9%20%22");
    EXPECT_EQ(resolved("p", "https://h", {{"", ""}}), "https://h/p?=");
    EXPECT_EQ(resolved("p", "https://h/?old", {}), "https://h/p");
}

}  // namespace

}  // namespace vorlane

#include "Platform/Linux/Curl/CurlHost.h"

#include <gtest/gtest.h>

#include <map>

namespace vorlane {
namespace {

EnvironmentLookup environmentOf(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
    };
}

std::string nameAndPort(const std::optional<CurlHost>& host) { return host ? host->name + " " + host->port : "none"; }

TEST(CurlHostTest, ServerHasTheSchemesPort) {
    EXPECT_EQ(nameAndPort(CurlHost::ofURL("http://host.example/path")), "host.example 80");
    EXPECT_EQ(nameAndPort(CurlHost::ofURL("https://user:pass@host.example")), "host.example 443");
    EXPECT_EQ(nameAndPort(CurlHost::ofURL("https://[::1]:8443/")), "[::1] 8443");
    EXPECT_EQ(nameAndPort(CurlHost::ofURL("")), "none");
}

TEST(CurlHostTest, ProxyHasLibcurlsPort) {
    EXPECT_EQ(nameAndPort(CurlHost::ofProxy("proxy.example")), "proxy.example 1080");
    EXPECT_EQ(nameAndPort(CurlHost::ofProxy("proxy.example:3128")), "proxy.example 3128");
    EXPECT_EQ(nameAndPort(CurlHost::ofProxy("https://proxy.example")), "proxy.example 443");
    EXPECT_EQ(nameAndPort(CurlHost::ofProxy("socks5h://proxy.example:9")), "proxy.example 9");
    EXPECT_EQ(nameAndPort(CurlHost::ofProxy("")), "none");
}

TEST(CurlHostTest, NumericAndLocalHostsNeedNoLookUp) {
    for (const char* name : {"127.0.0.1", "[::1]", "localhost", "LOCALHOST", "a.localhost"}) {
        EXPECT_FALSE((CurlHost{name, "80"}.needsLookUp())) << name;
    }
    for (const char* name : {"host.example", "1.2.3", "localhost.example"}) {
        EXPECT_TRUE((CurlHost{name, "80"}.needsLookUp())) << name;
    }
}

TEST(CurlHostTest, EntryListsAllAddresses) {
    EXPECT_EQ((CurlHost{"host", "80"}.entryWithAddresses({"1.2.3.4", "[::1]"})), "+host:80:1.2.3.4,[::1]");
}

TEST(CurlHostTest, EnvironmentNamesTheProxyOfAScheme) {
    const auto both = environmentOf({{"http_proxy", "a"}, {"HTTPS_PROXY", "b"}, {"ALL_PROXY", "c"}});
    EXPECT_EQ(proxyFromEnvironment("http://host/", both), "a");
    EXPECT_EQ(proxyFromEnvironment("https://host/", both), "b");
    EXPECT_EQ(proxyFromEnvironment("https://host/", environmentOf({{"http_proxy", "a"}, {"all_proxy", "c"}})), "c");
    EXPECT_EQ(proxyFromEnvironment("http://host/", environmentOf({{"HTTP_PROXY", "a"}, {"ALL_PROXY", "c"}})), "c");
    EXPECT_EQ(proxyFromEnvironment("http://host/", environmentOf({})), std::nullopt);
}

}  // namespace
}  // namespace vorlane

/*
 * Checks how a release is picked: whether an offered version counts as newer than the running one,
 * which platform keys a build looks for, and which manifest entry supplies the download address
 * and signature. Manifests are built in memory by manifest_with, which derives each entry's URL
 * and signature from its key, so comparing the chosen package against a key shows which entry won.
 */
#include "platform/updater/release_choice.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace updater {
namespace {

// The parse result is dereferenced unchecked, so every text passed here must be a valid version.
semver::Version version(const char* text) { return *semver::parse_version(text); }

TEST(ReleaseChoice, only_a_strictly_newer_version_is_an_update) {
  struct Row {
    const char* offered;
    bool newer;
  };
  // Each row is compared against 0.4.4. A pre-release such as 0.4.4-rc.1 ranks below it, 0.4.10
  // beats 0.4.4 because parts compare as numbers, and 0.4.4+1 counts as newer, so build metadata
  // is not ignored here.
  const Row rows[] = {
      {"0.4.4", false},  {"0.4.3", false},       {"0.4.4-rc.1", false},
      {"0.3.99", false}, {"0.4.5-beta.1", true}, {"0.4.4+1", true},
      {"0.4.5", true},   {"1.0.0", true},        {"0.4.10", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(is_newer_version(version(row.offered), version("0.4.4")), row.newer) << row.offered;
  }
  // Build metadata decides only between otherwise equal versions.
  EXPECT_FALSE(is_newer_version(version("0.4.4+1"), version("0.4.4+2")));
  // 10 beats 9, so numeric build identifiers compare by value; compared as text, "10" would sort
  // before "9".
  EXPECT_TRUE(is_newer_version(version("0.4.4+10"), version("0.4.4+9")));
}

TEST(ReleaseChoice, candidates_name_the_installer_kind_only_when_known) {
  EXPECT_EQ(platform_candidates(UpdateTarget{"linux", "x86_64", std::nullopt}),
            std::vector<std::string>{"linux-x86_64"});
  // With a known installer kind, the kind-specific key comes first and the plain target-arch key
  // follows as its fallback.
  EXPECT_EQ(platform_candidates(UpdateTarget{"windows", "x86_64", InstallerKind::Nsis}),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  // this_build_target describes the build running the test, so these expectations hold only on a
  // Linux build with no known installer kind.
  const UpdateTarget build = this_build_target();
  EXPECT_EQ(build.target, "linux");
  EXPECT_FALSE(build.installer_kind);
  EXPECT_EQ(installer_kind_text(build.installer_kind), "unknown");
}

UpdateManifest manifest_with(std::vector<std::string> keys) {
  UpdateManifest manifest;
  manifest.version = version("0.4.5");
  // The platforms map is made present, even if empty, because the top-level package serves only
  // when platforms is absent.
  manifest.platforms.emplace();
  for (const std::string& key : keys) {
    manifest.platforms->emplace(
        key, PlatformEntry{*url::url_parse("https://e.test/" + key), "sig-" + key});
  }
  return manifest;
}

TEST(ReleaseChoice, the_first_candidate_with_an_entry_is_taken) {
  const std::vector<std::string> two = {"windows-x86_64-nsis", "windows-x86_64"};
  struct Row {
    const char* name;
    UpdateManifest manifest;
    std::vector<std::string> candidates;
    const char* chosen;
  };
  // In the second row the plain key comes first in the manifest, yet the nsis key wins: candidates
  // are tried in their own order.
  const Row rows[] = {
      {"linux_found",
       manifest_with({"darwin-aarch64", "linux-x86_64"}),
       {"linux-x86_64"},
       "linux-x86_64"},
      {"both_present_first_wins", manifest_with({"windows-x86_64", "windows-x86_64-nsis"}), two,
       "windows-x86_64-nsis"},
      {"fallback_to_second", manifest_with({"windows-x86_64"}), two, "windows-x86_64"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto package = choose_release_package(row.manifest, row.candidates);
    ASSERT_TRUE(package) << package.error().text;
    EXPECT_EQ(package->download_url.href(), std::string("https://e.test/") + row.chosen);
    EXPECT_EQ(package->signature, std::string("sig-") + row.chosen);
  }
}

TEST(ReleaseChoice, no_candidate_entry_names_every_candidate) {
  const auto one = choose_release_package(manifest_with({"darwin-aarch64"}), {"linux-x86_64"});
  ASSERT_FALSE(one);
  // The message lists every candidate in order, each quoted, inside brackets.
  EXPECT_EQ(one.error().text,
            "None of the fallback platforms `[\"linux-x86_64\"]` were found in the response "
            "`platforms` object");
  const auto two = choose_release_package(manifest_with({"Linux-x86_64"}),
                                          {"windows-x86_64-nsis", "windows-x86_64"});
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().text,
            "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were "
            "found in the response `platforms` object");
}

// With platforms left unset, manifest.url and manifest.signature are used whatever the candidates
// are.
TEST(ReleaseChoice, without_platforms_the_top_level_package_serves) {
  UpdateManifest manifest;
  manifest.version = version("0.4.5");
  manifest.url = *url::url_parse("https://e.test/all");
  manifest.signature = "top";
  const auto package = choose_release_package(manifest, {"linux-x86_64"});
  ASSERT_TRUE(package);
  EXPECT_EQ(package->download_url.href(), "https://e.test/all");
  EXPECT_EQ(package->signature, "top");
}

}  // namespace
}  // namespace updater

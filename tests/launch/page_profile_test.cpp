// The optimisation of the game's pages as the launcher runs it: offered only where the program can be built
// again here, and its three steps through a stand-in for scripts/translate, whose training copy records
// how it was run.
#include "launch/page_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../import/wad_fixture.hpp"
#include "../ios/tools.hpp"
#include "import/hex_text.hpp"
#include "launch/host_jobs.hpp"
#include "launch/host_state.hpp"
#include "launch/user_folder.hpp"
#include "launch/wii_descriptor.hpp"
#include "platform/path_text.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

// The build script and the stand-ins are shell scripts: the cross-built Windows program is never built
// again where it runs (scripts/translate --windows writes no rebuild.cfg).
#ifndef _WIN32
namespace sablon::launch {
namespace {

namespace fs = std::filesystem;
using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;
using sablon::testing::write_text;
using namespace sablon::import::testing;

// scripts/translate as the job calls it: "instrument" clears the counts and leaves a training copy, "use"
// the program. A file fail-STEP in the package folder makes that step fail; no-counts makes the training
// write no counts.
constexpr char kStandIn[] = R"(#!/bin/sh
out=$2
for step; do :; done
echo "$*" >> "$out/translate-calls"
[ -e "$out/fail-$step" ] && exit 1
case "$step" in
  instrument)
    rm -rf "$out/page-profile/set"
    cat > "$out/sablon-native-training" <<'EOF'
#!/bin/sh
folder=$(dirname "$0")
echo "$*" > "$folder/training-arguments"
echo "hidden=$MORVIK_RENDER_HIDDEN volume=$GCN_AUDIO_VOLUME user=$SABLON_USER_DIR" > "$folder/training-environment"
[ -e "$folder/no-counts" ] && exit 0
mkdir -p "$folder/page-profile/set"
printf adcg > "$folder/page-profile/set/page.gcda"
EOF
    chmod +x "$out/sablon-native-training" ;;
  use) echo optimized > "$out/sablon-native" ;;
esac
)";

// Adds the owner's bits to those the file has; a script just written as text could not be run
// without this.
void make_executable(const fs::path& file) { fs::permissions(file, fs::perms::owner_all, fs::perm_options::add); }

class PageProfile : public ::testing::Test {
 protected:
  // Also called again inside a test to put back what a case has spoiled, so it must work on
  // folders and files that already exist.
  void SetUp() override {
    fs::create_directories(user());
    fs::create_directories(package_folder());
    package_.folder = package_folder();
    package_.boot_title = kGameTitle;
    package_.uid = kGameUser;
    package_.gid = kGameGroup;
    package_.name = "Demo";
    package_.import_wad = true;
    // Comes after the fields of package_ are filled, since the state is opened from them.
    open_host_state(package_, user());
    write_text(translate(), kStandIn);
    make_executable(translate());
    write_text(program(), "guest program");
    write_text(compiler(), "#!/bin/sh\n");
    make_executable(compiler());
  }
  // The host state lives outside the fixture, so it is reset here to keep one test's game and key
  // from reaching the next.
  void TearDown() override { reset_host_state(); }

  fs::path user() const { return folder_.path() / "user"; }
  fs::path package_folder() const { return folder_.path() / "package"; }
  fs::path translate() const { return folder_.path() / "translate"; }
  fs::path program() const { return folder_.path() / "game.dol"; }
  fs::path compiler() const { return folder_.path() / "c++"; }

  // Without a second argument the compiler is written by its full path; a bare name such as c++
  // takes the other way, the search on PATH.
  void write_rebuild(const std::string& hooks = "game", const std::optional<std::string>& compiler_text = {}) const {
    write_text(package_folder() / kRebuildFile,
               "# how it was built\ntranslate=" + platform::path_to_utf8(translate()) +
                   "\nprogram=" + platform::path_to_utf8(program()) + "\nhooks=" + hooks +
                   "\ncompiler=" + compiler_text.value_or(platform::path_to_utf8(compiler())) + "\n");
  }

  // The game WAD imported under a chosen key, as the launcher's first steps leave it.
  void install_game() {
    // The same key seals the WAD and goes, as hexadecimal text, into the file that set_common_key
    // reads. The key must be set before the import, which needs it to open the WAD.
    const import::AesKey key = random_key();
    const auto wad = folder_.path() / "game.wad";
    sablon::ios::testing::write_file(wad, import::write_wad(game_title(), key, random_key()));
    write_text(folder_.path() / "key.txt", import::encode_hex(key) + "\n");
    char result[512] = {}, error[640] = {};
    // ASSERT_TRUE returns from the function it stands in, which is why install_game has to stay
    // void.
    ASSERT_TRUE(
        set_common_key(platform::path_to_utf8(folder_.path() / "key.txt").c_str(), error, sizeof error, nullptr))
        << error;
    ASSERT_TRUE(import_game_wad_job(platform::path_to_utf8(wad).c_str(), result, sizeof result, error, sizeof error,
                                    nullptr, nullptr))
        << error;
    // The import job answers with a path in result; run_job hands that path to the optimisation.
    wad_ = result;
  }

  // What one call of the job left behind: its answer, both texts and the progress fractions in the
  // order they were reported.
  struct Run {
    int answer = 0;
    std::string result;
    std::string error;
    std::vector<float> fractions;
  };
  Run run_job() const {
    Run run;
    char result[512] = {}, error[640] = {};
    // Captures nothing, so that it converts to a plain function pointer; the Run to fill travels
    // through the job pointer instead.
    const TrelkLauncherCProgressFn progress = [](void* job, float fraction, const char*) {
      static_cast<Run*>(job)->fractions.push_back(fraction);
    };
    run.answer = optimize_pages_job(wad_.c_str(), result, sizeof result, error, sizeof error, progress, &run);
    run.result = result;
    run.error = error;
    return run;
  }
  // A missing record reads as empty text, so a test can compare with an empty string to show that
  // the script was not run.
  std::string calls() const {
    return fs::exists(package_folder() / "translate-calls") ? read_text(package_folder() / "translate-calls") : "";
  }

  TemporaryFolder folder_{"page-profile"};
  TitlePackage package_;
  // Empty until install_game has run.
  std::string wad_;
};

// Goes from no rebuild.cfg to a complete one and then spoils one thing at a time. Each time
// page_rebuild and the launcher's descriptor must agree: no rebuild means a null pgo_optimize.
TEST_F(PageProfile, IsOfferedOnlyWhereTheScriptTheProgramAndTheCompilerAreStillThere) {
  EXPECT_FALSE(page_rebuild(package_folder())) << "no rebuild.cfg";
  EXPECT_EQ(WiiDescriptor(package_, user()).config().pgo_optimize, nullptr);

  write_rebuild();
  const auto rebuild = page_rebuild(package_folder());
  ASSERT_TRUE(rebuild);
  EXPECT_EQ(rebuild->hooks, "game");
  EXPECT_EQ(translate_arguments(*rebuild, package_folder(), "use"),
            (std::vector<std::string>{platform::path_to_utf8(program()), platform::path_to_utf8(package_folder()),
                                      "--hooks", "game", "--profile", "use"}));
  {
    // The descriptor has a name here so that it outlives the reference to its config.
    const WiiDescriptor descriptor(package_, user());
    const TrelkLauncherCConfig& c = descriptor.config();
    EXPECT_EQ(c.pgo_optimize, optimize_pages_job);
    EXPECT_STREQ(c.pgo_words.title, "Optimize for this computer");
    EXPECT_NE(c.pgo_words.note, nullptr);
    EXPECT_NE(c.pgo_words.confirm_text, nullptr);
    EXPECT_EQ(c.restart_after_build, 0) << "the running program is not the rebuilt one";
  }

  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const std::vector<Case> spoiled{
      {"the script is gone", [&] { fs::remove(translate()); }},
      {"the script may not run", [&] { fs::permissions(translate(), fs::perms::owner_read | fs::perms::owner_write); }},
      {"the compiler is gone", [&] { fs::remove(compiler()); }},
      {"the program is gone", [&] { fs::remove(program()); }},
      {"the hooks are unknown", [&] { write_rebuild("everything"); }},
      {"a line has no value", [&] { write_text(package_folder() / kRebuildFile, "translate\n"); }},
  };
  for (const Case& c : spoiled) {
    // Restores the files that the previous case removed or changed. The case that takes away the
    // right to run leaves the owner's write bit, without which the script could not be written
    // again here.
    SetUp();
    write_rebuild();
    c.spoil();
    EXPECT_FALSE(page_rebuild(package_folder())) << c.what;
    EXPECT_EQ(WiiDescriptor(package_, user()).config().pgo_optimize, nullptr) << c.what;
  }
}

// scripts/translate writes the compiler as CMake was given it, which the release preset gives by name: such
// a name is looked for on PATH, as the build looked for it.
TEST_F(PageProfile, ACompilerGivenByNameIsTheOneOnPath) {
  // The hooks value is empty here, and the rebuild is still accepted; an unknown word is what gets
  // refused.
  write_rebuild("", "c++");
  {
    // PATH is replaced, not extended, so a compiler installed on the machine cannot be found. The
    // bin folder does not exist and comes first, so the search has to go on to the second entry.
    const sablon::testing::ScopedEnvironment path(
        "PATH", platform::path_to_utf8(folder_.path() / "bin") + ":" + platform::path_to_utf8(folder_.path()));
    const auto rebuild = page_rebuild(package_folder());
    ASSERT_TRUE(rebuild);
    EXPECT_EQ(rebuild->compiler, compiler());
    EXPECT_EQ(WiiDescriptor(package_, user()).config().pgo_optimize, optimize_pages_job);
  }
  const sablon::testing::ScopedEnvironment path("PATH", platform::path_to_utf8(folder_.path() / "bin"));
  EXPECT_FALSE(page_rebuild(package_folder())) << "no c++ on PATH";
  EXPECT_EQ(WiiDescriptor(package_, user()).config().pgo_optimize, nullptr);
}

TEST_F(PageProfile, TrainsACopyOfTheInstalledGameUnseenThenRebuildsTheProgram) {
  write_rebuild();
  install_game();
  // A user folder chosen for the launcher, which it holds while the training runs.
  const sablon::testing::ScopedEnvironment chosen(kUserFolderVariable, platform::path_to_utf8(user()));
  const Run run = run_job();
  ASSERT_EQ(run.answer, 1) << run.error;
  EXPECT_EQ(run.result, platform::path_to_utf8(package_folder() / "sablon-native"));
  EXPECT_EQ(read_text(package_folder() / "sablon-native"), "optimized\n");
  const std::string prefix = platform::path_to_utf8(program()) + " " + platform::path_to_utf8(package_folder());
  // Comparing the whole record fixes both the number of script runs and their order: instrument
  // first, then use.
  EXPECT_EQ(calls(), prefix + " --hooks game --profile instrument\n" + prefix + " --hooks game --profile use\n");

  // The training ran the game's start, unseen and silent, on a copy that is gone afterwards.
  const std::string arguments = read_text(package_folder() / "training-arguments");
  const fs::path copy = package_folder() / "page-profile" / "training-title";
  // The spaces on both sides make this match a whole argument and not part of a longer number.
  EXPECT_NE(arguments.find(" " + std::to_string(kTrainingCycles) + " "), std::string::npos) << arguments;
  EXPECT_NE(arguments.find(platform::path_to_utf8(copy)), std::string::npos) << arguments;
  EXPECT_EQ(arguments.find(platform::path_to_utf8(user())), std::string::npos)
      << "the person's own title: " << arguments;
  EXPECT_EQ(read_text(package_folder() / "training-environment"), "hidden=1 volume=0 user=\n");
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(package_folder() / kTrainingProgram));

  ASSERT_FALSE(run.fractions.empty());
  // Equal neighbours pass, but a step back does not, and the last report must be exactly 1.
  EXPECT_TRUE(std::is_sorted(run.fractions.begin(), run.fractions.end()));
  EXPECT_EQ(run.fractions.back(), 1.0f);
}

TEST_F(PageProfile, AFailedStepEndsTheJobWithASentenceAndLeavesTheProgramAsItWas) {
  write_rebuild();
  install_game();
  write_text(package_folder() / "sablon-native", "as it was\n");
  const std::string log = platform::path_to_utf8(user() / kOptimizeLog);
  struct Case {
    const char* marker;
    const char* sentence;
    int calls;
  };
  // The script records a call before it fails, so fail-use counts two. With no-counts the training
  // program exits with 0 but leaves no counts; the job has to notice the missing files and stop
  // before the use step, hence one call.
  const Case cases[] = {
      {"fail-instrument", "The training copy of the game could not be built.", 1},
      {"no-counts", "The training run ended without writing what it learnt.", 1},
      {"fail-use", "The optimized game could not be built; the game is as it was.", 2},
  };
  for (const Case& c : cases) {
    // Starts the count afresh for each case; in the first round there is no file yet, which
    // fs::remove accepts.
    fs::remove(package_folder() / "translate-calls");
    write_text(package_folder() / c.marker, "");
    const Run run = run_job();
    // Taken away at once, so that the next case fails at its own step and not at this one.
    fs::remove(package_folder() / c.marker);
    EXPECT_EQ(run.answer, 0) << c.marker;
    EXPECT_EQ(run.error, std::string(c.sentence) + " The file " + log + " says why.") << c.marker;
    const std::string made = calls();
    EXPECT_EQ(std::count(made.begin(), made.end(), '\n'), c.calls) << made;
    EXPECT_EQ(read_text(package_folder() / "sablon-native"), "as it was\n") << c.marker;
  }

  // Without an installed game nothing is built.
  reset_host_state();
  // A fresh user folder has no installed game, although wad_ still holds the path from the first
  // import.
  open_host_state(package_, folder_.path() / "another-user");
  fs::remove(package_folder() / "translate-calls");
  const Run run = run_job();
  EXPECT_EQ(run.answer, 0);
  // Tests how the sentence begins; the reason after the colon is left open.
  EXPECT_EQ(run.error.rfind("Install the game before optimizing it: ", 0), 0u) << run.error;
  EXPECT_EQ(calls(), "");
}

}  // namespace
}  // namespace sablon::launch
#endif

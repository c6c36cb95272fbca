/*
 * Tests the Terragen render driver, which writes a world copy and a script, starts the program and
 * then polls for the bitmap it leaves. It also tests the frame queue, which shares waiting worlds
 * between one or two renderers. The RenderDriver tests use FakeEnv, which records file writes and
 * program starts without running anything. The FakeTerragen tests start a real fake program in a
 * temporary folder and drive it by calling Poll or Tick until a condition holds. In each case
 * PrepareWorld (or StartRender) comes first, and then Poll finds the bitmap, renames it one tick
 * later, reports it through OnRendered and removes the generated files.
 */
#include "common/testing/files.h"
#include "fixtures.h"
#include "render/terragen.h"
#include "tagfile/tagfile.h"
#include "terrain/terramap.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace fx;
using namespace worldtuner;

namespace {

// Lets a test skip the file name; the default name has the world-file extension.
tTagFile load(const std::string& image, const std::string& name = "w.tgw") {
    return loadImage(image, name);
}

// Records what the driver does instead of doing it.
class FakeEnv : public RenderEnvironment {
  public:
    // Paths that FileExists reports as present besides the written ones; a test pushes a bitmap
    // here to force a new base name.
    std::vector<std::string> existing;
    // Each program and argument list given to StartProgram, in call order; tests read back() for
    // the latest start.
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    // Contents by path; std::map keeps the paths sorted, and a later test compares that sorted
    // list directly.
    std::map<std::string, std::string> written;
    // Returned by StartProgram; false makes the driver prompt "Couldn't execute Terragen".
    bool startWorks = true;
    bool FileExists(const std::string& p) override {
        // A file written earlier also counts, so a script from WriteScript is both present and
        // readable.
        return std::find(existing.begin(), existing.end(), p) != existing.end() || written.count(p);
    }
    // Always succeeds, so the error-text out-parameter is never filled.
    bool WriteFile(const std::string& p, const std::string& d, std::string*) override {
        written[p] = d;
        return true;
    }
    bool StartProgram(const std::string& program, const std::vector<std::string>& args) override {
        started.emplace_back(program, args);
        return startWorks;
    }
    // Serves only what WriteFile stored; for an unknown path it returns false and leaves text as
    // it was.
    bool ReadTextFile(const std::string& p, std::string& text) override {
        auto it = written.find(p);
        if (it == written.end()) return false;
        text = it->second;
        return true;
    }
    // Fixed start folder, so the expected generated paths in these tests begin with /work/dir.
    std::string CurrentDir() override { return "/work/dir"; }
    // Path returned for "wine"; left empty, FindProgram finds no Wine and Windows programs are
    // started as they are.
    std::string wine;
    // Any name other than "wine" is never found.
    std::string FindProgram(const std::string& name) override { return name == "wine" ? wine : ""; }
};

// Ticks until the condition holds or ten seconds have passed.
template <class F> bool waitFor(F done, const std::function<void()>& tick) {
    // At most 400 rounds of 25 ms, so about 10 s; the condition is checked before each sleep, so
    // one already true costs nothing.
    for (int i = 0; i < 400 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        tick();
    }
    // Checked once more so the answer reflects the last tick even when the loop ran out.
    return done();
}

// Uses a real RenderEnvironment working in a fresh temporary folder and points the driver at the
// fake Terragen program.
struct FakeTerragen : ::testing::Test {
    void SetUp() override {
        // The fake program waits this many milliseconds before writing its bitmap; overwrite is 1
        // so a test can raise it later.
        setenv("FAKE_TERRAGEN_DELAY_MS", "100", 1);
        options.TerragenPath = FAKE_TERRAGEN;
        env.WorkDir = dir.dir().string();
    }
    suitetest::TempDir dir;
    RenderEnvironment env;
    WtOptions options;
    common::ScriptedPrompter prompter;
};

} // namespace

// BuildParameters gives quoted paths, leaves out /t when the terrain is empty, and always ends
// with a blank and the frame, even an empty one; that is why there is a double space before "1"
// and a trailing blank in the second case.
TEST(RenderDriver, ParametersScriptAndNames) {
    FakeEnv env;
    WtOptions options;
    TTerragen t(env, options);
    EXPECT_EQ(t.BuildParameters(true, true, "C:\\w\\_wt.tgw", "", "C:\\w\\_wt.tgs", "1"),
              "/hide /exit /w \"C:\\w\\_wt.tgw\" /s \"C:\\w\\_wt.tgs\"  1");
    EXPECT_EQ(t.BuildParameters(false, false, "a.tgw", "b.ter", "", ""), "/w \"a.tgw\" /t \"b.ter\" ");
    // With dash switches every '/' turns into '-', including the one inside "C:/x".
    t.DashSwitches = true;
    EXPECT_EQ(t.BuildParameters(true, true, "C:/x", "", "s.tgs", "1"),
              "-hide -exit -w \"C:-x\" -s \"s.tgs\"  1");
    // BuildArguments gives the same switches as separate elements, with the paths unquoted.
    EXPECT_EQ(t.BuildArguments(true, true, "/d/w.tgw", "/d/t.ter", "/d/s.tgs", "3"),
              (std::vector<std::string>{"-hide", "-exit", "-w", "/d/w.tgw", "-t", "/d/t.ter", "-s",
                                        "/d/s.tgs", "3"}));

    // WriteScript puts the base and frame into initanim, prints the clouds with two decimals and
    // sets OutputFile to base + four-digit frame + ".bmp", so frame 1 gives _wt0001.bmp.
    t.ScriptFile = "/work/dir/_wt.tgs";
    t.CloudX = 1.5f;
    t.CloudY = -2;
    t.WriteScript("/work/dir/_wt", 1);
    EXPECT_EQ(env.written["/work/dir/_wt.tgs"],
              "; Script generated automatically by Worldtuner.\n"
              "initanim \"/work/dir/_wt\", 1\ncloudpos 1.50,-2.00\nfrend\nfrend\n");
    EXPECT_EQ(t.OutputFile, "/work/dir/_wt0001.bmp");

    // ReadScriptBase returns the argument of the first initanim, quotes kept, despite the extra
    // blank and the CRLF; with no initanim it returns an empty string.
    env.written["/s.tgs"] = "; x\ninitanim  \"D:\\anim\\f\", 5\r\nframe\ninitanim \"other\", 1\n";
    EXPECT_EQ(t.ReadScriptBase("/s.tgs"), "\"D:\\anim\\f\"");
    env.written["/none.tgs"] = "frend\n";
    EXPECT_EQ(t.ReadScriptBase("/none.tgs"), "");

    // Both generators have the same seed, so ref replays the letters that rng will draw.
    common::PlatformRandom rng(0), ref(0);
    t.Random = &rng;
    // With no bitmap under base + suffix the base is kept; once one exists, "_" and four letters
    // from A to Z are appended.
    EXPECT_EQ(t.UniqueBaseName("/d/_wt", "0001.bmp"), "/d/_wt");
    env.existing.push_back("/d/_wt0001.bmp");
    std::string expected = "/d/_wt_";
    for (int k = 0; k < 4; ++k)
        expected += static_cast<char>('A' + ref.nextInt(26));
    EXPECT_EQ(t.UniqueBaseName("/d/_wt", "0001.bmp"), expected);
}

TEST(RenderDriver, WindowsProgramsStartThroughWine) {
    const std::vector<std::string> args = {
        "/hide", "/exit", "/w", "/work/dir/_wt.tgw", "/s", "/work/dir/_wt.tgs", "1"};
    // Each case names a program, the Wine path found and whether the call must go through Wine.
    struct Case {
        const char* program;
        const char* wine;
        bool throughWine;
    } cases[] = {
        {"/opt/tg/terragen.exe", "/usr/bin/wine", true},
        {"/opt/tg/TERRAGEN.EXE", "/usr/bin/wine", true},
        {"/opt/tg/terragen.exe", "", false}, // no Wine: started as it is, and fails
        {"/opt/tg/terragen", "/usr/bin/wine", false},
    };
    for (const Case& c : cases) {
        // An .exe, in either case, goes through Wine when Wine is found; the program becomes the
        // first argument and the path arguments become Z: paths with backslashes.
        ProgramCall call = TerragenCall(c.program, args, c.wine);
        EXPECT_EQ(call.ThroughWine, c.throughWine) << c.program;
        if (!c.throughWine) {
            EXPECT_EQ(call.Program, c.program);
            EXPECT_EQ(call.Args, args);
            continue;
        }
        EXPECT_EQ(call.Program, c.wine);
        EXPECT_EQ(call.Args,
                  (std::vector<std::string>{c.program, "/hide", "/exit", "/w", "Z:\\work\\dir\\_wt.tgw", "/s",
                                            "Z:\\work\\dir\\_wt.tgs", "1"}));
    }

    // Through Wine the script names the picture in Windows form, while the
    // driver keeps waiting for it under its own path.
    FakeEnv env;
    env.wine = "/usr/bin/wine";
    WtOptions options;
    options.TerragenPath = "/opt/tg/terragen.exe";
    TTerragen t(env, options);
    // The whole PrepareWorld path is exercised with Wine present, so the script's paths are
    // converted as well.
    tTagFile world = load(worldFile(World{}));
    t.PrepareWorld(world.Root.get(), false);
    ASSERT_EQ(env.started.size(), 1u);
    EXPECT_EQ(env.started[0].first, "/usr/bin/wine");
    EXPECT_EQ(env.started[0].second[0], "/opt/tg/terragen.exe");
    // The script names the Windows form of the base, while OutputFile below keeps the local path
    // that Poll will look for.
    EXPECT_NE(env.written["/work/dir/_wt.tgs"].find("initanim \"Z:\\work\\dir\\_wt\", 1"), std::string::npos)
        << env.written["/work/dir/_wt.tgs"];
    EXPECT_EQ(t.OutputFile, "/work/dir/_wt0001.bmp");
}

TEST(RenderDriver, OverridesGoToTheCopyOnly) {
    FakeEnv env;
    WtOptions options;
    // As the copy checks below show, this override gives 6 for WLDG.ATAC and 3 for WLDG.CLAC and
    // sets the water tags to -9999, 0 and 0.
    options.Overrides[kRenderImage] = {true, 6, 3, true, true};
    common::ScriptedPrompter prompter;
    TTerragen t(env, options, &prompter);
    tTagFile world = load(worldFile(World{}));
    // The 12 bytes include the terminating NUL; TerrainFile is expected without it, so the driver
    // cuts the text there.
    world.Root->SetOrCreate("WLDG._TER", std::string("/maps/h.ter\0", 12), LeafClass::String, true);
    RenderSettings s;
    s.Override = true;
    s.Width = 320;
    s.Height = 200;
    s.DetailPosition = 0;
    // The world names its own terrain, and that path wins over this selected one.
    s.SelectedTerrainPath = "/other.ter";
    SetupRenderer(&t, world.Root.get(), kRenderImage, s, options);
    EXPECT_EQ(t.TerrainFile, "/maps/h.ter");
    // SetupRenderer fills the cloud position, which WriteScript then writes as cloudpos.
    EXPECT_FLOAT_EQ(t.CloudX, 1.5f);
    EXPECT_FLOAT_EQ(t.CloudY, -2.25f);
    t.PrepareWorld(world.Root.get(), false);

    // The copy carries the size from the settings; a DetailPosition of 0 turns into an LDET of 32.
    tTagFile copy = load(env.written.at("/work/dir/_wt.tgw"));
    tTagTree* c = copy.Root.get();
    EXPECT_EQ(c->GetInt("WLDG.IMWI", 0), 320);
    EXPECT_EQ(c->GetInt("WLDG.IMHI", 0), 200);
    EXPECT_FLOAT_EQ(c->GetSingle("WLDG.LDET", 0), 32);
    EXPECT_FLOAT_EQ(c->GetSingle("WLDG.ATAC", 0), 6);
    EXPECT_FLOAT_EQ(c->GetSingle("WLDG.CLAC", 0), 3);
    EXPECT_FLOAT_EQ(c->GetSingle("WATR.LEVL", 0), -9999);
    EXPECT_FLOAT_EQ(c->GetSingle("WATR.MAXR", 0), 0);
    EXPECT_FLOAT_EQ(c->GetSingle("WATR.TRNS", 0), 0);
    // The open world keeps its values.
    EXPECT_EQ(world.Root->GetInt("WLDG.IMWI", 0), 640);
    EXPECT_FLOAT_EQ(world.Root->GetSingle("WATR.MAXR", 0), 0.8f);

    ASSERT_EQ(env.started.size(), 1u);
    // Because a terrain is set, /t appears between the world and the script.
    EXPECT_EQ(env.started[0].second,
              (std::vector<std::string>{"/hide", "/exit", "/w", "/work/dir/_wt.tgw", "/t", "/maps/h.ter",
                                        "/s", "/work/dir/_wt.tgs", "1"}));
    EXPECT_EQ(t.OutputFile, "/work/dir/_wt0001.bmp");
    EXPECT_TRUE(t.SingleFrame && t.Enabled);

    // Without the override the image settings are left alone; a missing tag stops the render.
    RenderSettings plain;
    World noBldt;
    noBldt.withBldt = false;
    tTagFile w2 = load(worldFile(noBldt));
    TTerragen t2(env, options, &prompter);
    SetupRenderer(&t2, w2.Root.get(), kRenderTerrain, plain, options);
    EXPECT_EQ(t2.ImageWidth, -1000);
    EXPECT_EQ(t2.TerrainFile, "");
    t2.WorldFile = "/work/dir/x.tgw";
    // The copy is written before the start is tried, so it exists even though the start fails; the
    // one prompt is the execute error.
    env.startWorks = false;
    t2.PrepareWorld(w2.Root.get(), false);
    ASSERT_EQ(prompter.log.size(), 1u);
    EXPECT_EQ(prompter.log[0].title, "Error");
    EXPECT_EQ(prompter.log[0].text, "Couldn't execute Terragen");
    tTagFile copy2 = load(env.written.at("/work/dir/x.tgw"));
    EXPECT_EQ(copy2.Root->GetInt("WLDG.IMWI", 0), 640);

    // A hand-built world with no WLDG.LDET makes PrepareWorld throw.
    tTagFile w3 =
        load("TERRAGENWORLD2  " + tag("WLDG", tag("IMWI", i32(1)) + tag("IMHI", i32(1))) + tag("ANIM", ""));
    TTerragen t3(env, options, &prompter);
    EXPECT_THROW(t3.PrepareWorld(w3.Root.get(), false), Error); // no WLDG.LDET
    // StartRender refuses any WorldFile whose extension is not that of a world file.
    t3.WorldFile = "/work/dir/file.srf";
    try {
        t3.StartRender(false);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Can't render non-worldfiles.");
    }

    // "Load in Terragen": the world and terrain switches only.
    TTerragen t4(env, options, &prompter);
    t4.WorldFile = "/work/dir/mine.tgw";
    t4.TerrainFile = "/t.ter";
    env.startWorks = true;
    // With true, PrepareWorld only opens the world in Terragen: no hide, exit, script or frame,
    // and the renderer stays disabled because no bitmap is awaited.
    t4.PrepareWorld(world.Root.get(), true);
    EXPECT_EQ(env.started.back().second,
              (std::vector<std::string>{"/w", "/work/dir/mine.tgw", "/t", "/t.ter"}));
    EXPECT_FALSE(t4.Enabled);
}

TEST(RenderDriver, TopViewsAndLoadInTerragen) {
    FakeEnv env;
    WtOptions options;
    TTerragen t(env, options);
    tTagFile world = load(worldFile(World{}), "/maps/valley.tgw");
    RenderSettings s;
    s.Override = true;
    s.Width = 300;
    // A top view with an override width of 300 gives a copy whose height is 300 too, with ORTS set
    // to the given size.
    RenderTopView(&t, world.Root.get(), 129, s, options, true);
    tTagFile copy = load(env.written.at("/work/dir/_wt.tgw"));
    EXPECT_EQ(copy.Root->GetInt("WLDG.IMHI", 0), 300);
    EXPECT_FLOAT_EQ(copy.Root->GetSingle("WLDG.ORTS", 0), 129);
    EXPECT_FLOAT_EQ(copy.Root->GetSingle("WLDG.CAMZ", 0), 0);
    EXPECT_EQ(world.Root->Find("WLDG.ORTS", true), nullptr); // the open world is left alone

    TTerragen t1(env, options);
    // Yes opens the world's own file together with the terrain; Cancel starts nothing.
    LoadInTerragen(&t1, world.Root.get(), "/maps/valley.tgw", common::Answer::Yes, "/maps/h.ter");
    EXPECT_EQ(env.started.back().second,
              (std::vector<std::string>{"/w", "/maps/valley.tgw", "/t", "/maps/h.ter"}));
    std::size_t starts = env.started.size();
    LoadInTerragen(&t1, world.Root.get(), "/maps/other.tgw", common::Answer::Cancel, "");
    EXPECT_EQ(env.started.size(), starts);
    // No writes a generated copy beside the given world and starts Terragen on it; an empty
    // terrain leaves out /t.
    LoadInTerragen(&t1, world.Root.get(), "/maps/other.tgw", common::Answer::No, "");
    EXPECT_EQ(env.started.back().second, (std::vector<std::string>{"/w", "/maps/_wt.tgw"}));
    // Subtracts the second value and prints one decimal: 10.26 − 4 = 6.26 gives "6.3 s.", and 0.4
    // − 4 is clamped to 0.
    EXPECT_EQ(ElapsedText(10.26, 4), "6.3 s.");
    EXPECT_EQ(ElapsedText(0.4, 4), "0.0 s."); // never negative while Terragen loads
}

TEST(RenderDriver, TopViewPreparation) {
    tTagFile world = load(worldFile(World{}));
    RenderSettings s;
    // Unlike RenderTopView, PrepareTopView changes the tree it is given.
    PrepareTopView(world.Root.get(), 257, s, false);
    tTagTree* r = world.Root.get();
    EXPECT_FLOAT_EQ(r->GetSingle("WLDG.ORTS", 0), 257);
    EXPECT_FLOAT_EQ(r->GetSingle("WLDG.ORTF", 0), 1);
    // The camera is centred: 257 / 2 = 128.5.
    EXPECT_FLOAT_EQ(r->GetSingle("WLDG.CAMX", 0), 128.5f);
    EXPECT_FLOAT_EQ(r->GetSingle("WLDG.CAMZ", 0), 100);
    s.UseTerrainSize = false;
    // Without the terrain size and with the last flag set, the same 257 gives 513, and the target
    // and light tags are set as well.
    PrepareTopView(r, 257, s, true);
    EXPECT_FLOAT_EQ(r->GetSingle("WLDG.ORTS", 0), 513);
    EXPECT_FLOAT_EQ(r->GetSingle("WLDG.TARZ", 0), 100);
    EXPECT_FLOAT_EQ(r->GetSingle("WLDG.RLAN", 0), 0);
}

TEST_F(FakeTerragen, GeneratedFrameIsRenamedAfterOneTick) {
    tTagFile world = load(worldFile(World{}));
    TTerragen t(env, options, &prompter);
    std::vector<std::string> reported;
    t.OnRendered = [&](TTerragen&, const std::string& bmp) { reported.push_back(bmp); };
    t.PrepareWorld(world.Root.get(), false);
    const std::string expected = dir.file("_wt0001.bmp");
    EXPECT_EQ(t.OutputFile, expected);
    // Waiting on either flag catches the tick on which the bitmap is first seen, before the
    // rename.
    ASSERT_TRUE(waitFor([&] { return t.RenamePending || !reported.empty(); }, [&] { t.Poll(); }));
    EXPECT_TRUE(reported.empty()); // the rename waits one tick
    EXPECT_TRUE(std::filesystem::exists(expected));
    // The second Poll renames _wt0001.bmp to _wt.bmp, reports the new name and removes the script.
    t.Poll();
    ASSERT_EQ(reported, (std::vector<std::string>{dir.file("_wt.bmp")}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("_wt.bmp")));
    EXPECT_FALSE(std::filesystem::exists(expected));
    EXPECT_FALSE(std::filesystem::exists(dir.file("_wt.tgs"))); // scripts are deleted by default
    EXPECT_TRUE(std::filesystem::exists(dir.file("_wt.tgw")));  // worlds are kept by default
    EXPECT_FALSE(t.Enabled);
    EXPECT_TRUE(prompter.log.empty());

    // Another render while the old bitmap exists picks a new base.
    suitetest::writeText(dir.file("_wt0001.bmp"), "old");
    TTerragen t2(env, options, &prompter);
    t2.PrepareWorld(world.Root.get(), false);
    EXPECT_EQ(t2.OutputFile.rfind(dir.file("_wt_"), 0), 0u);
    EXPECT_EQ(t2.OutputFile.size(), dir.file("_wt_ABCD0001.bmp").size());
    // Wait for the render to finish before the fixture removes the folder.
    ASSERT_TRUE(waitFor([&] { return !t2.Enabled; }, [&] { t2.Poll(); }));
}

TEST_F(FakeTerragen, DeletingGeneratedWorldsSparesTheUsersOwnFile) {
    // With DeleteWorlds set, only a world file that the driver wrote itself is removed.
    options.DeleteWorlds = true;
    tTagFile world = load(worldFile(World{}));
    std::vector<std::string> reported;
    auto record = [&](TTerragen&, const std::string& bmp) { reported.push_back(bmp); };

    // Animate > Render Frame renders the frame's file on disk as it stands.
    const std::string frame = dir.file("anim07.tgw");
    suitetest::writeText(frame, worldFile(World{}));
    TTerragen own(env, options, &prompter);
    own.OnRendered = record;
    own.WorldFile = frame;
    own.ScriptFile = dir.file("_wt.tgs");
    // StartRender renders the given file as it is; afterwards the file and WorldFile stay.
    own.StartRender(false);
    ASSERT_TRUE(waitFor([&] { return !reported.empty(); }, [&] { own.Poll(); }));
    EXPECT_TRUE(std::filesystem::exists(frame));
    EXPECT_EQ(own.WorldFile, frame);

    // The copy written for Terragen goes.
    reported.clear();
    TTerragen copy(env, options, &prompter);
    copy.OnRendered = record;
    // PrepareWorld's generated copy is removed after the render, and WorldFile is cleared.
    copy.PrepareWorld(world.Root.get(), false);
    ASSERT_TRUE(waitFor([&] { return !reported.empty(); }, [&] { copy.Poll(); }));
    EXPECT_FALSE(std::filesystem::exists(dir.file("_wt.tgw")));
    EXPECT_TRUE(copy.WorldFile.empty());
}

TEST_F(FakeTerragen, UserScriptRendersTheRequestedFrame) {
    const std::string script = dir.file("anim.tgs");
    suitetest::writeText(script, "; mine\ninitanim \"" + dir.file("f") + "\", 5\nfrend\n");
    tTagFile world = load(worldFile(World{}));
    TTerragen t(env, options, &prompter);
    // A user script supplies the base through its initanim, and FrameNum picks the frame, so the
    // output is f0012.bmp rather than f0005.bmp.
    t.ScriptFilePath = script;
    t.FrameNum = 12;
    std::string reported;
    t.OnRendered = [&](TTerragen&, const std::string& bmp) { reported = bmp; };
    t.PrepareWorld(world.Root.get(), false);
    EXPECT_EQ(t.OutputFile, dir.file("f0012.bmp"));
    ASSERT_TRUE(waitFor([&] { return !reported.empty(); }, [&] { t.Poll(); }));
    EXPECT_EQ(reported, dir.file("f0012.bmp"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("f0012.bmp")));
    EXPECT_TRUE(std::filesystem::exists(script)); // the user's script stays
    std::string log = suitetest::readText(dir.file("fake_terragen.log"));
    // The fake program logs its arguments joined by '|', ending with the script and the frame.
    EXPECT_NE(log.find("|/s|" + script + "|12"), std::string::npos) << log;
}

TEST_F(FakeTerragen, TwoRenderersNeverRenderAWorldTwice) {
    std::vector<tTagFile> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(load(worldFile(World{}), dir.file("frame" + std::to_string(i + 1) + ".tgw")));
        // Each frame starts out waiting and gets its own frame number.
        auto* w = static_cast<tWorldTree*>(files.back().Root.get());
        w->SetRenderPath("Waiting");
        w->SetFrameNumber(i);
    }
    // A surface map and a finished world are passed over.
    files.push_back(load(surfaceFile(Layer{}), dir.file("layer.srf")));
    files.push_back(load(worldFile(World{}), dir.file("done.tgw")));
    static_cast<tWorldTree*>(files.back().Root.get())->SetRenderPath("Done");

    // With two processors, Start hands distinct waiting worlds to both renderers and marks them
    // Rendering; the third one waits.
    FrameQueue q(env, options, &prompter);
    q.DualProcessor = true;
    q.Files = [&] {
        std::vector<QueueFile> v;
        for (auto& f : files)
            v.push_back({f.FileName, f.Root.get()});
        return v;
    };
    int repaints = 0;
    q.Repaint = [&] { ++repaints; };
    q.Start();
    EXPECT_TRUE(q.FrameRenderer1.Enabled && q.FrameRenderer2.Enabled);
    EXPECT_NE(q.FrameRenderer1.WorldFile, q.FrameRenderer2.WorldFile);
    EXPECT_NE(q.FrameRenderer1.OutputFile, q.FrameRenderer2.OutputFile);
    auto state = [&](int i) {
        return static_cast<tWorldTree*>(files[static_cast<std::size_t>(i)].Root.get())->RenderPath();
    };
    EXPECT_EQ(state(0), "Rendering");
    EXPECT_EQ(state(1), "Rendering");
    EXPECT_EQ(state(2), "Waiting");
    ASSERT_TRUE(
        waitFor([&] { return !q.FrameRenderer1.Enabled && !q.FrameRenderer2.Enabled; }, [&] { q.Tick(); }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(state(i), "Done");
        // Each bitmap ends up named after its world.
        EXPECT_TRUE(std::filesystem::exists(dir.file("frame" + std::to_string(i + 1) + ".bmp"))) << i;
    }
    int renders = 0;
    for (const auto& line : q.Log)
        renders += line.rfind("Rendering ", 0) == 0;
    EXPECT_EQ(renders, 3);
    std::string log = suitetest::readText(dir.file("fake_terragen.log"));
    // One line in the fake log per run, so no world was rendered twice.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
    EXPECT_NE(
        std::find(q.Log.begin(), q.Log.end(), "Rendering " + dir.file("frame1.tgw") + " with terrain: "),
        q.Log.end());
    EXPECT_GT(repaints, 0);
    // The end of the queue is told once, not once per renderer.
    ASSERT_EQ(prompter.log.size(), 1u);
    EXPECT_EQ(prompter.log.back().text, "No more frames to render.");

    // Aborting logs the renderers that were polling.
    static_cast<tWorldTree*>(files[0].Root.get())->SetRenderPath("Waiting");
    q.Start();
    EXPECT_TRUE(std::filesystem::exists(dir.file("_wt.tgw")));
    // Abort logs each renderer that was polling, removes its generated world and sets the frame
    // back to Waiting.
    q.Abort();
    EXPECT_EQ(q.Log.back(), "* Render of " + dir.file("_wt.tgw") + " aborted.");
    EXPECT_FALSE(q.FrameRenderer1.Enabled);
    // Nothing generated for the abandoned render stays, and the frame waits again.
    EXPECT_FALSE(std::filesystem::exists(dir.file("_wt.tgw")));
    EXPECT_EQ(state(0), "Waiting");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

namespace {
// Signal 0 only checks that the pid exists.
bool processGone(pid_t pid) {
    // A zombie still answers; a process that was collected does not.
    return kill(pid, 0) == -1 && errno == ESRCH;
}
// Collects the files whose names begin with "_wt", which covers "_wt2" and leaves out the fake
// program's log.
std::vector<std::string> generatedFiles(const suitetest::TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.dir()))
        if (e.path().filename().string().rfind("_wt", 0) == 0) out.push_back(e.path().filename().string());
    return out;
}
} // namespace

TEST_F(FakeTerragen, AnAbandonedRenderEndsTerragenAndLeavesNothingBehind) {
    // A delay of 1.5 s keeps the fake program running while the render is cancelled.
    setenv("FAKE_TERRAGEN_DELAY_MS", "1500", 1);
    tTagFile world = load(worldFile(World{}));
    TTerragen t(env, options, &prompter);
    t.PrepareWorld(world.Root.get(), false);
    const pid_t pid = t.Process;
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(generatedFiles(dir).empty());
    t.Cancel();
    // Cancel must end and collect the process at once, not merely stop polling.
    EXPECT_TRUE(processGone(pid));
    EXPECT_FALSE(t.Enabled);
    // Terragen wrote nothing later on: no picture, no world, no script of ours.
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    EXPECT_EQ(generatedFiles(dir), std::vector<std::string>{});

    // Both frame renderers of a dual queue, "_wt2" files too.
    std::vector<tTagFile> files;
    for (int i = 0; i < 2; ++i) {
        files.push_back(load(worldFile(World{}), dir.file("f" + std::to_string(i) + ".tgw")));
        static_cast<tWorldTree*>(files.back().Root.get())->SetRenderPath("Waiting");
    }
    FrameQueue q(env, options, &prompter);
    q.DualProcessor = true;
    q.Files = [&] {
        std::vector<QueueFile> v;
        for (auto& f : files)
            v.push_back({f.FileName, f.Root.get()});
        return v;
    };
    q.Start();
    // The second renderer uses the "_wt2" names, so both sets must be gone after Abort.
    const pid_t p1 = q.FrameRenderer1.Process, p2 = q.FrameRenderer2.Process;
    ASSERT_TRUE(p1 > 0 && p2 > 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("_wt2.tgw")));
    q.Abort();
    EXPECT_TRUE(processGone(p1) && processGone(p2));
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    EXPECT_EQ(generatedFiles(dir), std::vector<std::string>{});
}

// Terragen keeps none of our open files: one opened without close-on-exec
// (by a library, say) would stay held for as long as Terragen runs.
TEST(RenderDriver, TerragenGetsNoneOfTheProgramsOpenFiles) {
    suitetest::TempDir dir;
    suitetest::writeText(dir.file("held"), "x");
    // Opened without O_CLOEXEC; 3 or more means it is not one of the standard descriptors.
    const int fd = ::open(dir.file("held").c_str(), O_RDONLY);
    ASSERT_GE(fd, 3);
    RenderEnvironment env;
    env.WorkDir = dir.str();
    // "test -e" exits with 0 if the path exists and 1 if it does not, so 1 means the child had no
    // such descriptor.
    ASSERT_TRUE(env.StartProgram("test", {"-e", "/proc/self/fd/" + std::to_string(fd)}));
    int status = 0;
    // LastChild is waited for here directly, since no renderer polls it.
    ASSERT_EQ(::waitpid(env.LastChild, &status, 0), env.LastChild);
    ::close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the started program had descriptor " << fd;
}

TEST_F(FakeTerragen, AFinishedTerragenIsCollected) {
    tTagFile world = load(worldFile(World{}));
    TTerragen t(env, options, &prompter);
    bool done = false;
    t.OnRendered = [&](TTerragen&, const std::string&) { done = true; };
    // After OnRendered nothing polls any more, so only ReapChildren can collect the exited
    // process.
    t.PrepareWorld(world.Root.get(), false);
    const pid_t pid = t.Process;
    ASSERT_TRUE(waitFor([&] { return done; }, [&] { t.Poll(); }));
    // No render polls any more; the program's reaper collects it.
    EXPECT_TRUE(waitFor([&] { return processGone(pid); }, [&] { env.ReapChildren(); }));
}

TEST(RenderDriver, RendersTakeTheSelectedTerrainWhenTheWorldNamesNone) {
    // Both "(none)" and an empty name count as no terrain, so the selected one is used.
    for (const char* named : {"(none)", ""}) {
        tTagFile world = load(worldFile(World{}));
        StorePathInWorld(world.Root.get(), named);
        EXPECT_EQ(TerrainFor(world.Root.get(), "/maps/good.ter"), "/maps/good.ter") << named;
    }
    tTagFile world = load(worldFile(World{}));
    StorePathInWorld(world.Root.get(), "/maps/named.ter");
    // A world that names a terrain keeps it.
    EXPECT_EQ(TerrainFor(world.Root.get(), "/maps/good.ter"), "/maps/named.ter");
    // "Render Terrain" shows the selected terrain, whatever the world names.
    FakeEnv env;
    WtOptions options;
    TTerragen t(env, options);
    RenderSettings s;
    s.SelectedTerrainPath = "/maps/good.ter";
    // With the last flag false, the selected terrain is used even though the world names another.
    RenderTopView(&t, world.Root.get(), 257, s, options, false);
    EXPECT_EQ(t.TerrainFile, "/maps/good.ter");
}

TEST(RenderDriver, GeneratedFilesGoBesideTheWorldNotIntoTheStartFolder) {
    FakeEnv env; // started in /work/dir
    WtOptions options;
    std::vector<tTagFile> files;
    for (const char* path : {"/worlds/a.tgw", "/other/b.tgw"}) {
        files.push_back(load(worldFile(World{}), path));
        static_cast<tWorldTree*>(files.back().Root.get())->SetRenderPath("Waiting");
    }
    FrameQueue q(env, options);
    q.DualProcessor = true;
    q.Files = [&] {
        std::vector<QueueFile> v;
        for (auto& f : files)
            v.push_back({f.FileName, f.Root.get()});
        return v;
    };
    // Each world's generated files go into its own folder: the first renderer uses "_wt" and the
    // second "_wt2".
    q.Start();
    std::vector<std::string> written;
    for (const auto& [path, data] : env.written)
        written.push_back(path);
    EXPECT_EQ(written, (std::vector<std::string>{"/other/_wt2.tgs", "/other/_wt2.tgw", "/worlds/_wt.tgs",
                                                 "/worlds/_wt.tgw"}));
    // The script's initanim base follows the same folder.
    EXPECT_NE(env.written.at("/worlds/_wt.tgs").find("initanim \"/worlds/_wt\""), std::string::npos);

    // A world of no folder: the folder the user gave, else the user's own.
    EXPECT_EQ(GeneratedFilesFolder("/maps/valley.tgw", "/home/u/last"), "/maps");
    EXPECT_EQ(GeneratedFilesFolder("", "/home/u/last"), "/home/u/last");
    suitetest::TempDir data;
    // The variable is saved and restored so the change does not leak into later tests.
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", data.dir().c_str(), 1);
    const std::string own = GeneratedFilesFolder("", "");
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    // With neither, the folder is "worldtuner" under XDG_DATA_HOME, and it is created.
    EXPECT_EQ(own, (data.dir() / "worldtuner").string());
    EXPECT_TRUE(std::filesystem::is_directory(own));
}

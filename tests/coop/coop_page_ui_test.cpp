// The Co-op page in real frames with the real fonts: its rows and texts per
// mode and in Game Mode, the join code field as a player types into it, long
// names and codes, Paste and Clear, and eos.ini found beside the game. (The
// rows that read or write the launcher folder, the host's code and Choose...,
// are in coop_folder_test.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imgui.h"
#include "page_frame.h"
#include "pages/pages.h"
#include "settings/settings.h"
#include "support/temp_folder.h"
#include "widgets/icons.h"

using namespace launcher;

namespace {

using page_ui::PageFrame;

// Each button label is an icon glyph, two spaces and its text; findAll and click match the whole
// label, so the page and these constants must use the same spacing.
const std::string kPaste = std::string(kIconPaste) + "  Paste";
const std::string kClear = std::string(kIconDeleteLeft) + "  Clear";
const std::string kFolder = std::string(kIconFolderOpen) + "  Launcher folder";

// page.shows matches the whole sentence, so any rewording of the page's help text has to be copied
// here.
constexpr const char* kModeHelp =
    "Two players in one game over the internet: the host plays controller 1, the friend who joins plays "
    "controller 2. Both need the same game build and mods.";

// No mode is set, so this relies on a fresh UiHarness leaving net_mode at Off, which the combo's
// "Off" preview confirms.
TEST(CoopPage, OffShowsOnlyTheModeRow) {
  UiHarness ui;
  PageFrame page(ui, drawCoopPage);
  page.frames(2);
  EXPECT_TRUE(page.shows("Online co-op"));
  EXPECT_TRUE(page.shows("Mode"));
  EXPECT_TRUE(page.shows("Off")) << "the combo's preview";
  EXPECT_TRUE(page.shows(kModeHelp));
  EXPECT_FALSE(page.shows("Your name"));
  EXPECT_FALSE(page.shows("Epic Online Services"));
}

TEST(CoopPage, RowsAndTextsOfEachMode) {
  struct Case {
    const char* name;
    int32_t mode;
    bool gameMode;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
    bool paste, desktopButtons;
  };
  // Paste appears only in join mode outside Game Mode. Choose... and Launcher folder appear only
  // outside Game Mode. Clear is not a field: it is expected whenever the mode is join, Game Mode
  // included.
  const Case cases[] = {
      {"host",
       kNetHost,
       false,
       {"Host  (you are player 1)",
        std::string(kIconCircleInfo) +
            "  The game holds at the start until your friend joins. Set Mode to Off to play alone.",
        "Your name", "Join code", "Shown here after you host once",
        "Send it to your friend. It stays the same on this PC, so they only need it once. The game also prints it "
        "in its console when you host.",
        "Input delay", "3 frames",
        "Both players must use the same value. Raise it if the game stutters on a slow connection.",
        "Epic Online Services", "eos.ini", std::string(kIconWarning) + "  Missing",
        "Your Epic Developer Portal IDs (see eos.ini.example). Give the same file to your friend, and only to them: "
        "it holds your client secret."},
       {"Host's code", "Get eos.ini from the host"},
       false,
       true},
      {"join",
       kNetJoin,
       false,
       {"Join  (you are player 2)",
        std::string(kIconCircleInfo) + "  Start after the host: their game waits for you at the start.",
        "Your name", "Host's code", "Input delay", "Get eos.ini from the host and put it in the launcher's folder."},
       {"Join code", "Shown here after you host once", "Your Epic Developer Portal IDs"},
       true,
       true},
      {"join in Game Mode", kNetJoin, true, {"Host's code"}, {}, false, false},
      {"host in Game Mode", kNetHost, true, {"Join code"}, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    ui.state.settings.net_mode = c.mode;
    ui.state.gameMode = c.gameMode;
    PageFrame page(ui, drawCoopPage);
    page.frames(2);
    // On failure it prints the page's last drawn text, so a reworded string can be spotted.
    for (const std::string& text : c.shown) EXPECT_TRUE(page.shows(text)) << text << "\n" << page.lastText();
    for (const std::string& text : c.hidden) EXPECT_FALSE(page.shows(text)) << text;
    EXPECT_EQ(!page.findAll(kPaste).empty(), c.paste);
    EXPECT_EQ(!page.findAll(kClear).empty(), c.mode == kNetJoin);
    EXPECT_EQ(!page.findAll("Choose...").empty(), c.desktopButtons);
    EXPECT_EQ(!page.findAll(kFolder).empty(), c.desktopButtons);
  }
}

// The last "##v" of the join page, below the name field.
ui_hooks::Item codeField(const PageFrame& page) {
  const std::vector<ui_hooks::Item> fields = page.findAll("##v");
  // With no field found it returns a default Item, whose hasRect check fails the test before any
  // click.
  return fields.empty() ? ui_hooks::Item{} : fields.back();
}

TEST(CoopPage, TheCodeFieldFormatsAsThePlayerTypes) {
  UiHarness ui;
  ui.state.settings.net_mode = kNetJoin;
  std::string& code = ui.state.settings.net_code;
  PageFrame page(ui, drawCoopPage);
  page.frames(2);
  const ui_hooks::Item field = codeField(page);
  ASSERT_TRUE(field.hasRect);
  page.click(field);
  // A negative cursor means no text field is active, and the typing below would go nowhere.
  ASSERT_GE(PageFrame::textCursor(), 0) << "the field has the keyboard";

  page.type("k7q");
  EXPECT_EQ(code, "K7Q") << "lower case comes in upper case";
  page.type("z");
  // Trace: "K7Q" plus "z" makes four characters, so the field appends the dash and moves the
  // cursor past it, to 5.
  EXPECT_EQ(code, "K7QZ-") << "the fourth character brings the dash";
  EXPECT_EQ(PageFrame::textCursor(), 5) << "with the cursor after it";

  page.pressKey(ImGuiKey_Backspace);
  EXPECT_EQ(code, "K7QZ") << "deleting the dash leaves four characters";
  EXPECT_EQ(PageFrame::textCursor(), 4);

  page.type("./: _");
  EXPECT_EQ(code, "K7QZ") << "only 0-9, A-Z and the dash get in";

  // The dash was deleted at 4 characters and is added back here, before the fifth.
  page.type("2");
  EXPECT_EQ(code, "K7QZ-2") << "a fifth character lands after the dash";
  EXPECT_EQ(PageFrame::textCursor(), 6);
  page.type("m4p");
  EXPECT_EQ(code, "K7QZ-2M4P");

  // In the middle: the dash moves and the cursor keeps its place among the characters.
  page.pressKey(ImGuiKey_Home);
  // Home and RightArrow put the cursor after the K, so "x" makes nine characters. Nine is past the
  // eight-character format, so the text is left as typed, with the old dash gone.
  page.pressKey(ImGuiKey_RightArrow);
  page.type("x");
  EXPECT_EQ(code, "KX7QZ-2M4P") << "nine characters: left as typed";
  page.pressKey(ImGuiKey_Backspace);
  // Removing the X brings it back to eight characters, so the dash returns after the fourth. The
  // cursor stays after the K.
  EXPECT_EQ(code, "K7QZ-2M4P");
  EXPECT_EQ(PageFrame::textCursor(), 1);
  page.pressKey(ImGuiKey_Delete);
  // Delete removes the 7, leaving seven characters. The dash then sits after the fourth: KQZ2-M4P.
  EXPECT_EQ(code, "KQZ2-M4P");
  EXPECT_EQ(PageFrame::textCursor(), 1);
}

// launcher.ini may hold a name or a code longer than any field: the field
// shows it whole, leaves it alone until the player types, and a key pressed
// at its end edits the whole text rather than a cut copy.
TEST(CoopPage, LongValuesShowWholeAndChangeOnlyWhenTyped) {
  struct Case {
    const char* name;
    int32_t mode;
    // A pointer to member selects which setting the case fills and checks.
    std::string LauncherSettings::*value;
    // In join mode the name field comes before the code field, so it is second from last (1). When
    // hosting, the name is the only "##v", so it is last (0).
    size_t fromLast;  // which "##v" of the page, counted from the last
  };
  const Case cases[] = {
      {"name when hosting", kNetHost, &LauncherSettings::net_name, 0},
      {"name when joining", kNetJoin, &LauncherSettings::net_name, 1},
      {"join code", kNetJoin, &LauncherSettings::net_code, 0},
  };
  std::string longText;
  while (longText.size() < 300) longText += "K7QZ2M4P";
  // Thirty-eight eight-character blocks reach 304 characters. With "END" it is 307, so any cut
  // copy would lose the end marker.
  longText += "END";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    ui.state.settings.net_mode = c.mode;
    std::string& value = ui.state.settings.*c.value;
    value = longText;
    PageFrame page(ui, drawCoopPage);
    page.frames(2);
    EXPECT_TRUE(page.shows(longText)) << "shown whole";

    const std::vector<ui_hooks::Item> fields = page.findAll("##v");
    ASSERT_GT(fields.size(), c.fromLast);
    page.click(fields[fields.size() - 1 - c.fromLast]);
    ASSERT_GE(PageFrame::textCursor(), 0) << "the field has the keyboard";
    // Two frames pass with the field active and nothing typed, so re-formatting on focus alone
    // would show up here.
    page.frames(2);
    EXPECT_EQ(value, longText) << "clicked into, nothing typed";

    page.pressKey(ImGuiKey_End);
    page.type("7");
    // End then a key proves the edit buffer held the whole 307 characters.
    EXPECT_EQ(value, longText + "7");
  }
}

TEST(CoopPage, PasteAndClear) {
  struct Case {
    const char* clipboard;
    const char* code;
  };
  // Pasting drops spaces, tabs and line breaks and upper-cases the rest. Eight characters get the
  // dash. The 32-character host id is kept without one. "%s%s%n" keeps its six characters, dash
  // after the fourth.
  const Case cases[] = {
      {" k7qz\n2m4p\r\n", "K7QZ-2M4P"},
      {"K7QZ-2M4P", "K7QZ-2M4P"},
      {"0002 a1b2c3d4e5f6\t0718293a4b5c6d7e", "0002a1b2c3d4e5f60718293a4b5c6d7e"},
      {"%s%s%n", "%S%S-%N"},  // a clipboard is only text: never a format
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard);
    UiHarness ui;
    ui.state.settings.net_mode = kNetJoin;
    // A non-empty starting code shows that Paste replaces the field rather than appending to it.
    ui.state.settings.net_code = "OLD0-CODE";
    PageFrame page(ui, drawCoopPage);
    page.frames(2);
    ImGui::SetClipboardText(c.clipboard);
    ASSERT_TRUE(page.click(kPaste));
    EXPECT_EQ(ui.state.settings.net_code, c.code);
    // One more frame lets the field draw the new setting before shows() checks it.
    page.frame();
    EXPECT_TRUE(page.shows(c.code)) << "the field shows it";
    ASSERT_TRUE(page.click(kClear));
    EXPECT_EQ(ui.state.settings.net_code, "");
  }
}

TEST(CoopPage, EosIniBesideTheGameCountsAsFound) {
  testing_support::TempFolder game;
  UiHarness ui;
  ui.state.settings.net_mode = kNetHost;
  // Only the path is set; the executable is never created. eos.ini is written two folders up,
  // beside extracted/.
  ui.state.gameExecutable = game / "extracted" / "SLES_246.80";
  PageFrame page(ui, drawCoopPage);
  page.frames(2);
  EXPECT_TRUE(page.shows(std::string(kIconWarning) + "  Missing"));
  ASSERT_TRUE(testing_support::writeFile(game / "eos.ini", "ProductId = p\n"));
  // A single frame after writing the file is enough for the status to change to Found.
  page.frame();
  EXPECT_TRUE(page.shows(std::string(kIconCheck) + "  Found")) << "from the next frame on, without a restart";
}

}  // namespace

// Dialogue: conversation texts read into node trees (a table of texts and
// their dumps), the replies offered and the comms panel's caller list, a
// whole conversation run headless with scripted reply clicks, speech file
// names and line numbers, single dialogue lines in presentations and in
// flight, and which items are in conversation.
#include "ui/dialogue.h"

#include "script/interpreter.h"
#include "script/symbols.h"
#include "script/vitalobjects.h"
#include "system/errors.h"
#include "system/frameclock.h"
#include "system/res/resman.h"
#include "system/settings.h"
#include "tests/support/log_font.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sound_fixture.h"
#include "ui/messagelog.h"
#include "ui/shiplog.h"
#include "ui/windows.h"
#include "world/records.h"
#include "world/scenelist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// One line per node in the order they were made: its number, what it is,
// "> next" and "| alternative" (node numbers, "-" for none).
std::string Dump(const Conversation& c)
{
    // Each node's number is its position in c.nodes. size() is read before the insert, so the
    // first node gets 0, the next 1, and so on.
    std::map<const DialogueNode*, int> number;
    for (const DialogueNode& n : c.nodes)
        number.emplace(&n, static_cast<int>(number.size()));
    // A null link prints "-". Any other pointer is looked up in the map built above.
    const auto at = [&](const DialogueNode* n) { return n ? std::to_string(number[n]) : std::string("-"); };
    std::string out;
    for (const DialogueNode& n : c.nodes) {
        std::string what;
        // The flags are tested in this order, so an earlier flag hides later ones: a choice flag
        // wins over all the rest, a node flagged both end and end-of-alternatives prints
        // "end+alts", and one with only the alternatives flag prints "alts".
        if (n.flags & kNodeChoice)
            what = "choice";
        else if (n.flags & kNodeEnd)
            what = (n.flags & kNodeEndAlternatives) ? "end+alts" : "end";
        else if (n.flags & kNodeEndAlternatives)
            what = "alts";
        else if (n.flags & kNodeValue)
            what = "=" + std::to_string(n.value);
        else if (n.flags & kNodeStructural)
            what = "group";
        else {
            // Anything not caught above is a spoken line: "P" for the player, otherwise "S" with
            // the speaker index. A player line adds "@" and the addressed speaker, then "-" when
            // it may be passed over and "+" when it closes the choice, as in "P@1-" for a "[A-]"
            // reply.
            what = (n.flags & kNodePlayer) ? "P" : "S" + std::to_string(n.speaker);
            if (n.flags & kNodePlayer)
                what += "@" + std::to_string(n.addressed) + ((n.flags & kNodeMayPass) ? "-" : "") +
                        ((n.flags & kNodeClosing) ? "+" : "");
            what += " \"" + n.line + "\"";
            // The label is printed in braces only when it differs from the line, so a reply
            // written without braces shows none.
            if (n.label != n.line)
                what += " {" + n.label + "}";
        }
        // For example "3 P@1 \"You - Yes.\" {Yes} >4 |5": node 3 continues to node 4, and its
        // alternative is node 5.
        out += std::to_string(number[&n]) + " " + what + " >" + at(n.next) + " |" + at(n.alternative) + "\n";
    }
    return out;
}

// Every dialogue test starts and ends with no conversation running, language 0, no presentation
// and a stopped frame clock.
class DialogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Frees anything a previous test left running, so gDialogue.active refers only to what
        // this test starts.
        StopAllConversations();
        InitShipLog();
        gSettings.language = 0;
        gPresentation = {};
        gPlayerShipLost = 0;
        gFrameClock.frameTicks = 0;
        gFrameClock.gameClock = 0;
        // Cleared so a test can see the 255 that parsing a conversation writes here.
        gCommsArmRequest = 0;
    }
    void TearDown() override
    {
        StopAllConversations();
        ResetShipLog();
        gSettings.language = 0;
        gPresentation = {};
        gPlayerShipLost = 0;
        gFrameClock.frameTicks = 0;
        // Individual tests set these hooks with lambdas that write into their own statics.
        // Clearing them keeps later tests from reporting into those statics.
        SetFatalStopHook(nullptr);
        SetMessageBoxHook(nullptr);
    }
    MessageLogFont font_;
};

// Runs frames (each long enough to finish a line) until the conversation
// waits for a reply or has ended.
void RunUntilReplyOrEnd()
{
    // A large tick count lets each update finish whatever line is being spoken. The cap of 50
    // frames ends the loop even if a conversation neither offers a reply nor ends.
    gFrameClock.frameTicks = 100000;
    for (int i = 0; i < 50 && gDialogue.active && gDialogue.offered.empty(); ++i)
        UpdateConversations();
    // Put back to zero so code after the call sees a stopped clock again.
    gFrameClock.frameTicks = 0;
}

std::vector<std::string> Offered()
{
    std::vector<std::string> out;
    // Entries read "caller:label", for example "Alpha:Yes". A reply without braces has its line as
    // its label, giving "Bravo:You - Hi B.".
    for (const OfferedReply& r : gDialogue.offered)
        out.push_back(std::string(r.caller) + ":" + r.node->label);
    return out;
}

std::vector<std::string> ShipLogLines()
{
    std::vector<std::string> out;
    // An entry without a line is kept as an empty string so the lists can still be compared.
    for (int i = 0; i < gShipLog.count; ++i)
        out.emplace_back(gShipLog.entries[i].line ? gShipLog.entries[i].line : "");
    return out;
}

TEST_F(DialogueTest, ConversationTextsBecomeTreesThatOfferTheirReplies)
{
    struct Case {
        const char* text;
        const char* tree;
        std::vector<std::string> offered; // once the first choice is reached
    };
    // In the nested case the inner alternatives' marker (node 8) leads back to the outer choice
    // (node 2) rather than onward. Only the outer reply "Go." is offered when the first choice is
    // reached.
    const Case cases[] = {
        // Alternatives hang off a choice point through their first nodes'
        // alternative links, end back at it, and close with a marker.
        {"<A=Alpha>(A: Hello. (P:[A]{Yes} Yes. A: Good.)(P:[A-]{No} No.) A: Bye.)",
         "0 group >1 |-\n"
         "1 S1 \"Alpha - Hello.\" >2 |-\n"
         "2 choice >3 |-\n"
         "3 P@1 \"You - Yes.\" {Yes} >4 |5\n"
         "4 S1 \"Alpha - Good.\" >2 |-\n"
         "5 P@1- \"You - No.\" {No} >2 |6\n"
         "6 alts >7 |-\n"
         "7 S1 \"Alpha - Bye.\" >8 |-\n"
         "8 end >- |-\n",
         {"Alpha:Yes", "Alpha:No"}},
        // Replies to two callers; a reply without braces shows its line.
        {"<A=Alpha B=Bravo>(A: Hi. (P:[A]{To A} Hi A.)(P:[B+] Hi B.))",
         "0 group >1 |-\n"
         "1 S1 \"Alpha - Hi.\" >2 |-\n"
         "2 choice >3 |-\n"
         "3 P@1 \"You - Hi A.\" {To A} >2 |4\n"
         "4 P@2+ \"You - Hi B.\" >2 |5\n"
         "5 alts >6 |-\n"
         "6 end >- |-\n",
         {"Alpha:To A", "Bravo:You - Hi B."}},
        // Value nodes, written '=' or '*'; the text ends inside the
        // alternatives, so the end node closes them.
        {"<A=Alpha>(A: Pick. (P: One. =1)(P: Two. *2))",
         "0 group >1 |-\n"
         "1 S1 \"Alpha - Pick.\" >2 |-\n"
         "2 choice >3 |-\n"
         "3 P@1 \"You - One.\" >4 |5\n"
         "4 =1 >2 |-\n"
         "5 P@1 \"You - Two.\" >6 |7\n"
         "6 =2 >2 |-\n"
         "7 alts >8 |-\n"
         "8 end >- |-\n",
         {"Alpha:You - One.", "Alpha:You - Two."}},
        {"<A=Alpha>(A: Outer. (P: Go. A: Inner. (P: X.)(P: Y.)) A: Done.)",
         "0 group >1 |-\n"
         "1 S1 \"Alpha - Outer.\" >2 |-\n"
         "2 choice >3 |-\n"
         "3 P@1 \"You - Go.\" >4 |9\n"
         "4 S1 \"Alpha - Inner.\" >5 |-\n"
         "5 choice >6 |-\n"
         "6 P@1 \"You - X.\" >5 |7\n"
         "7 P@1 \"You - Y.\" >5 |8\n"
         "8 alts >2 |-\n"
         "9 alts >10 |-\n"
         "10 S1 \"Alpha - Done.\" >11 |-\n"
         "11 end >- |-\n",
         {"Alpha:You - Go."}},
        // An undeclared letter speaks with the last declared name; '&' only
        // ends a line.
        {"<A=Alpha B=Bravo>(C: Who? & P: Me.)",
         "0 group >1 |-\n"
         "1 S2 \"Bravo - Who?\" >2 |-\n"
         "2 P@2 \"You - Me.\" >3 |-\n"
         "3 end >- |-\n",
         {}},
        // No groups at all: the root and the end.
        {"<A=Alpha> nothing here", "0 group >1 |-\n1 end >- |-\n", {}},
    };
    for (const Case& c : cases) {
        // Stopping between cases frees the previous case's conversation, so the offered replies
        // belong to this text alone.
        StopAllConversations();
        // No result variable, ship or partner here; later tests pass these as the second, third
        // and fourth arguments.
        Conversation* conversation = ParseConversation(c.text, nullptr, nullptr, nullptr);
        ASSERT_NE(conversation, nullptr) << c.text;
        EXPECT_EQ(Dump(*conversation), c.tree) << c.text;
        // In each case here a successful parse writes 255 to the comms arm request.
        EXPECT_EQ(gCommsArmRequest, 255) << c.text;
        // Cases without a choice run to their end, leaving the offered list empty.
        RunUntilReplyOrEnd();
        EXPECT_EQ(Offered(), c.offered) << c.text;
    }
}

TEST_F(DialogueTest, TheHeaderKeepsFourSpeakersAndCutsLongNames)
{
    // Language 2 makes the player's own name, names[0], "Sie".
    gSettings.language = 2;
    // Eighty characters is longer than a name slot, so B's name is kept as its first
    // kSpeakerNameSize - 1 characters, leaving room for the terminator.
    const std::string longName(80, 'N');
    const std::string text = "<A=Alpha  B=" + longName + " C=C3 D=Dee E=Extra>(E: Hi.)";
    Conversation* c = ParseConversation(text.c_str(), nullptr, nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    // names[0] is the player, so A to D fill names[1] to names[4] and E is dropped. E's line then
    // speaks with names[4], "Dee".
    ASSERT_EQ(c->speakerCount, kConversationSpeakers);
    EXPECT_STREQ(c->names[0], "Sie");
    EXPECT_EQ(std::string(c->names[2]), longName.substr(0, kSpeakerNameSize - 1));
    EXPECT_STREQ(c->names[4], "Dee");
    EXPECT_EQ(c->nodes[1].line, "Dee - Hi.") << "E was not kept: the last speaker's name";
}

// A name holds the accented letters of code page 1252 whole; a sign that
// is no letter ends it.
TEST_F(DialogueTest, AHeaderNameKeepsItsAccentedLetters)
{
    // The literal is split after the hex escape because an escape would otherwise swallow the hex
    // digits that follow, as \xDF would take the "e" of "enposten". Names fill in header order, so
    // C goes to names[1] and W to names[2]. \xD7 ends W's name, leaving "Q" out, and the count of
    // 3 includes the player.
    Conversation* c =
        ParseConversation("<C=Au\xDF"
                          "enposten W=Fr\xE9gate\xD7Q>(C: Hier.)(W: Oui.)",
                          nullptr, nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->speakerCount, 3);
    EXPECT_STREQ(c->names[1], "Au\xDF"
                              "enposten");
    EXPECT_STREQ(c->names[2], "Fr\xE9gate");
    EXPECT_EQ(c->nodes[1].line, "Au\xDF"
                                "enposten - Hier.");
}

TEST_F(DialogueTest, UnbalancedBracketsAreFatalAndStartNothing)
{
    // The hook lambda captures nothing, so the messages go into a static that is emptied first.
    static std::vector<std::string> fatal;
    fatal.clear();
    SetFatalStopHook([](const char* text) { fatal.emplace_back(text); });
    // The text opens three brackets and closes only two, so parsing returns null.
    EXPECT_EQ(ParseConversation("<A=Alpha>(A: Hi. (P: Yes.)", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(fatal, (std::vector<std::string>{"Dialogue parse error - Number of brackets in dialogue is wrong."}));
    EXPECT_EQ(gDialogue.active, nullptr);
}

// The comms panel's windows for a headless run.
struct CommsPanel {
    // Right and bottom are inclusive, so 99 and 69 match a 100 x 70 window. Each reply window
    // names its slot index, which guiClickCommsReply uses to pick the reply.
    CommsPanel()
    {
        callers.rect[2] = 99;
        callers.rect[3] = 69;
        callers.width = 100;
        callers.height = 70;
        for (int i = 0; i < kCommsReplySlots; ++i) {
            replies[i].subject.kind = WindowSubject::Kind::CommsSlot;
            replies[i].subject.slot = i;
        }
    }
    WindowHandle callers{};
    WindowHandle replies[kCommsReplySlots]{};
};

TEST_F(DialogueTest, AHeadlessRunAnswersByClicksToTheEnd)
{
    struct Case {
        const char* text;
        std::vector<int> clicks; // reply slot at each choice
        std::vector<std::string> log;
        int32_t result;
    };
    const char* yesNo = "<A=Alpha>(A: Hello. (P:[A]{Yes} Yes. A: Good.)(P:[A-]{No} No.) A: Bye.)";
    const Case cases[] = {
        // "No" may be passed over: once "Yes" is taken the choice ends.
        {yesNo, {0}, {"0:00 Alpha - Hello.", "0:00 You - Yes.", "0:00 Alpha - Good.", "0:00 Alpha - Bye."}, 0},
        // "Yes" may not: after "No" the choice offers it again.
        {yesNo,
         {1, 0},
         {"0:00 Alpha - Hello.", "0:00 You - No.", "0:00 You - Yes.", "0:00 Alpha - Good.", "0:00 Alpha - Bye."},
         0},
        // The value node of the reply taken goes to the variable.
        {"<A=Alpha>(A: Pick. (P:[A+] One. =1)(P:[A+] Two. *2))", {1}, {"0:00 Alpha - Pick.", "0:00 You - Two."}, 2},
    };
    for (const Case& c : cases) {
        StopAllConversations();
        ResetShipLog();
        // A fresh panel per case gives windows with no state left from the previous case.
        CommsPanel panel;
        // Starts at 0 in every case, and a text without value nodes leaves it there.
        int32_t result = 0;
        ASSERT_NE(ParseConversation(c.text, &result, nullptr, nullptr), nullptr);
        // Each click first runs the conversation to its next choice. It then draws and so closes
        // the caller list, and clicks the given slot.
        for (int slot : c.clicks) {
            RunUntilReplyOrEnd();
            ASSERT_FALSE(gDialogue.offered.empty()) << c.text;
            guiDrawCommsCallerList(&panel.callers); // one caller: answered at once
            EXPECT_EQ(gDialogue.callerListOpen, 0);
            guiClickCommsReply(&panel.replies[slot]);
            EXPECT_TRUE(gDialogue.offered.empty()) << "its replies are withdrawn";
        }
        RunUntilReplyOrEnd();
        EXPECT_EQ(gDialogue.active, nullptr) << c.text;
        EXPECT_EQ(ShipLogLines(), c.log) << c.text;
        EXPECT_EQ(result, c.result) << c.text;
    }
}

TEST_F(DialogueTest, TwoCallersAreListedAndTheClickedOneIsAnswered)
{
    CommsPanel panel;
    ASSERT_NE(ParseConversation("<A=Alpha B=Bravo>(A: Hi. (P:[A]{To A} Hi A.)(P:[B+]{To B} Hi B.))", nullptr,
                                nullptr, nullptr),
              nullptr);
    RunUntilReplyOrEnd();
    guiDrawCommsCallerList(&panel.callers);
    // With two callers offering replies, drawing the list keeps it open and waits for a pick.
    EXPECT_EQ(gDialogue.callerListOpen, 1) << "two callers: the list stays";
    guiClickCommsReply(&panel.replies[0]);
    // A reply click does nothing while the list is open, so both offered replies remain.
    EXPECT_EQ(gDialogue.offered.size(), 2u) << "no reply while the list shows";
    // Rows start 2 pixels below the list's top and are 14 high, so y 21 falls in the second row,
    // Bravo's.
    gWindows.mouseX = 20;
    gWindows.mouseY = 2 + 14 + 5; // the second 14-pixel row
    guiClickCommsCallerList(&panel.callers);
    EXPECT_EQ(gDialogue.callerListOpen, 0);
    // Picking a caller fills the reply slots with that caller's replies only: "To B" in slot 0 and
    // nothing in slot 1.
    EXPECT_STREQ(gDialogue.commsName, "Bravo");
    ASSERT_NE(gDialogue.slots[0].node, nullptr);
    EXPECT_EQ(gDialogue.slots[0].node->label, "To B");
    EXPECT_EQ(gDialogue.slots[1].node, nullptr);
    guiClickCommsReply(&panel.replies[0]);
    RunUntilReplyOrEnd(); // '+': the choice ends with it
    EXPECT_EQ(gDialogue.active, nullptr);
    EXPECT_EQ(ShipLogLines(), (std::vector<std::string>{"0:00 Alpha - Hi.", "0:00 You - Hi B."}));
    // The mouse position is shared window state, so it is put back for later tests.
    gWindows.mouseX = gWindows.mouseY = 0;
}

TEST_F(DialogueTest, SpeechNamesFollowTheLanguageAndTheTextsName)
{
    struct Case {
        uint16_t language;
        const char* name;
        const char* base; // "" for none
    };
    // The expected base is zqk\resource\text\audio plus the language's suffix (none, French or
    // German), then "\m", the text's folder, "_" and the file name without ".txt": folder m1 and
    // brief01.txt give mm1_brief01. The French folder frn_m1 still gives mm1. The short name
    // x\ab.txt gives mx_ab, still under zqk\resource\text.
    const Case cases[] = {
        {0, "zqk\\resource\\text\\m1\\brief01.txt", "zqk\\resource\\text\\audio\\mm1_brief01"},
        {1, "zqk\\resource\\text\\frn_m1\\brief01.txt", "zqk\\resource\\text\\audioFrench\\mm1_brief01"},
        {2, "zqk\\resource\\text\\m1\\brief01.txt", "zqk\\resource\\text\\audioGerman\\mm1_brief01"},
        {0, "x\\ab.txt", "zqk\\resource\\text\\audio\\mx_ab"},
        {0, "brief01.txt", ""}, // no backslash
        {0, "a\\b", ""},        // shorter than four
    };
    for (const Case& c : cases) {
        gSettings.language = c.language;
        char base[64];
        // The return value tells whether a base was made; an empty expected base means none.
        EXPECT_EQ(DialogueSpeechBase(c.name, base, sizeof base), c.base[0] != 0) << c.name;
        EXPECT_STREQ(base, c.base) << c.name;
    }
    // Eight bytes cannot hold the base, so the call fails and leaves an empty string.
    char small[8];
    EXPECT_FALSE(DialogueSpeechBase("zqk\\resource\\text\\m1\\brief01.txt", small, sizeof small));
    EXPECT_STREQ(small, "") << "a name that does not fit is none";
}

// A data tree with texts and tone files, the resource manager and sound.
class DialogueFiles : public DialogueTest {
protected:
    void SetUp() override
    {
        DialogueTest::SetUp();
        // The resource manager is started for each test so Text and Speech can register files with
        // it.
        ResInit();
    }
    void TearDown() override
    {
        // Conversations are stopped before sounds are released and the resource manager is shut
        // down, since their nodes point at speech resources.
        StopAllConversations();
        SoundReleaseAll();
        ResShutdown();
        DialogueTest::TearDown();
    }
    Resource* Text(const std::string& file, const std::string& bytes)
    {
        // The file is written with forward slashes into the scratch folder but registered under
        // the backslash name that the speech names are built from.
        folder_.Write("zqk/resource/text/m1/" + file, bytes);
        return ResRegisterLoad(("zqk\\resource\\text\\m1\\" + file).c_str(), ResType::Text);
    }
    void Speech(const std::string& file)
    {
        std::filesystem::create_directories(folder_ / "zqk/resource/text/audio");
        // Speech files go to the language-0 audio folder, which matches the mm1_ base that the m1
        // texts give.
        ASSERT_TRUE(tone::WriteSine((folder_ / ("zqk/resource/text/audio/" + file)).c_str(), 22050, 16, 1, 440, 1.0,
                                    0.5));
    }
    CapturedSound sound_;
    ScratchFolder folder_{"dialogue_files", true};
};

TEST_F(DialogueFiles, LinesAreNumberedFromZeroWhetherOrNotTheirFileExists)
{
    Speech("mm1_talk_0.wav");
    Speech("mm1_talk_2.wav");
    Resource* text = Text("talk.txt", "<A=Alpha>(A: One. P: Two. A: Three.)");
    StartConversation(text, nullptr, nullptr, nullptr);
    ASSERT_NE(gDialogue.active, nullptr);
    const Conversation& c = *gDialogue.active;
    // Node 0 is the group, so the three lines are nodes 1 to 3. Their files are numbered 0 to 2 by
    // position, and the number of the missing file is not reused.
    ASSERT_NE(c.nodes[1].speech, nullptr);
    EXPECT_STREQ(c.nodes[1].speech->name, "zqk\\resource\\text\\audio\\mm1_talk_0.wav");
    EXPECT_EQ(c.nodes[2].speech, nullptr);
    ASSERT_NE(c.nodes[3].speech, nullptr);
    EXPECT_STREQ(c.nodes[3].speech->name, "zqk\\resource\\text\\audio\\mm1_talk_2.wav");
    // A line with a sample speaks for its length, one without for its text.
    gFrameClock.frameTicks = 0;
    UpdateConversations();
    EXPECT_EQ(gDialogue.active->speakingTime, 200);
    EXPECT_EQ(gScriptMission.dialogueCountdown, 200);
    EXPECT_TRUE(SoundIsPlaying(gDialogue.playing));
    gFrameClock.frameTicks = 200;
    UpdateConversations();
    EXPECT_EQ(gDialogue.active->speakingTime, guiMessageTextDuration("You - Two.", nullptr));
}

TEST_F(DialogueFiles, ASingleLineIsTypedWithItsSpeechInAPresentationAndLoggedInFlight)
{
    Speech("mm1_said_0.wav");
    Resource* said = Text("said.txt", "Hello there.");
    Resource* marked = Text("marked.txt", "Wait~#Now.");
    Resource* silent = Text("silent.txt", "No file.");
    Resource* talk = Text("talk2.txt", "<A=Alpha>(A: Hi.)");
    Speech("mm1_marked_0.wav");

    // In a presentation the line goes into the message log's pending text, its sample plays at
    // once and the call returns 255.
    gPresentation.running = 1;
    EXPECT_EQ(PlayDialogue(said, nullptr, nullptr, nullptr), 255);
    EXPECT_STREQ(gMessageLogPendingText, "Hello there.");
    EXPECT_EQ(gSpeechCountdown, 200) << "played at once: its length";
    EXPECT_EQ(gScriptMission.dialogueCountdown, 200);
    EXPECT_TRUE(SoundIsPlaying(&gSpeechChannel));

    // The "~#" mark delays the speech: the countdown holds kPendingSpeechLineTime and the file
    // name waits in the message log.
    EXPECT_EQ(PlayDialogue(marked, nullptr, nullptr, nullptr), 255);
    EXPECT_EQ(gSpeechCountdown, kPendingSpeechLineTime) << "waits for the mark";
    EXPECT_STREQ(gMessageLog.speech, "zqk\\resource\\text\\audio\\mm1_marked_0.wav");

    // Without a file no speech is stored and the text decides the length. Nothing goes to the ship
    // log during a presentation.
    EXPECT_EQ(PlayDialogue(silent, nullptr, nullptr, nullptr), 255);
    EXPECT_EQ(gSpeechCountdown, guiMessageTextDuration("No file.", nullptr));
    EXPECT_STREQ(gMessageLog.speech, "");
    EXPECT_EQ(gShipLog.count, 0);

    gPresentation.running = 0;
    // 6000 on the mission clock is logged as "1:00".
    gScriptVars.missionClock = 6000; // the log's time is the mission's own
    EXPECT_EQ(PlayDialogue(said, nullptr, nullptr, nullptr), 255);
    gScriptVars.missionClock = 0;
    ASSERT_EQ(gShipLog.count, 1);
    EXPECT_STREQ(gShipLog.entries[0].line, "1:00 Hello there.");
    // In flight the countdown comes from the text, even though this line has a speech file.
    EXPECT_EQ(gSpeechCountdown, guiMessageTextDuration("Hello there.", nullptr));

    // A conversation starts, but not once the player's ship is lost.
    gPlayerShipLost = 255;
    // A conversation text still returns 255 while the ship is lost, but starts nothing.
    EXPECT_EQ(PlayDialogue(talk, nullptr, nullptr, nullptr), 255);
    EXPECT_EQ(gDialogue.active, nullptr);
    gPlayerShipLost = 0;
    EXPECT_EQ(PlayDialogue(talk, nullptr, nullptr, nullptr), 255);
    ASSERT_NE(gDialogue.active, nullptr);
    // The started conversation keeps the resource it came from.
    EXPECT_EQ(gDialogue.active->text, talk);
}

TEST_F(DialogueFiles, AResourceWithoutTextIsReportedAndPlaysNothing)
{
    // The hook is captureless again, so the boxes go into a static.
    static std::vector<std::string> boxes;
    boxes.clear();
    SetMessageBoxHook([](const char* text, const char* title) { boxes.push_back(std::string(title) + ": " + text); });
    // Registered but never loaded, so the resource has no text.
    Resource* missing = ResRegister("zqk\\resource\\text\\m1\\gone.txt", ResType::Text);
    // Returns 0 here, unlike the 255 of every line played above, and shows one message box naming
    // the path.
    EXPECT_EQ(PlayDialogue(missing, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(boxes,
              (std::vector<std::string>{"DIALOGUE error: Could not find dialogue script 'zqk\\resource\\text\\m1\\gone.txt'"}));
    EXPECT_STREQ(gMessageLogPendingText, "");
}

TEST_F(DialogueTest, TheItemTakingPartIsInConversationAndThePartnerEndsIt)
{
    SceneItem ship{}, other{}, partner{};
    // Only its address matters: it stands for the text the conversation came from.
    const Resource text{};
    // With nothing running, no item, not even null, is in conversation.
    EXPECT_EQ(IsInConversation(nullptr), 0);
    Conversation* c = ParseConversation("<A=Alpha>(A: Hi.)", nullptr, &ship, &partner);
    ASSERT_NE(c, nullptr);
    // Set by hand because ParseConversation gets no resource. ConversationShipOfText finds the
    // ship through this pointer.
    c->text = &text;
    EXPECT_EQ(IsInConversation(&ship), 255);
    EXPECT_EQ(IsInConversation(&other), 0);
    // A null item asks whether any conversation runs at all.
    EXPECT_EQ(IsInConversation(nullptr), 255);
    EXPECT_EQ(ConversationShipOfText(&text), &ship);
    // Ending conversations for the ship, the third argument, leaves this one running. Only the
    // fourth argument, the partner, ends it.
    EndSceneItemConversations(&ship);
    EXPECT_EQ(IsInConversation(nullptr), 255) << "only the partner is the key";
    EndSceneItemConversations(&partner);
    EXPECT_EQ(IsInConversation(nullptr), 0);
    EXPECT_EQ(ConversationShipOfText(&text), nullptr);
}

TEST_F(DialogueTest, StoppingAllFreesEverythingAndClearsTheLog)
{
    // Two conversations run at once, and only Alpha's has replies.
    ParseConversation("<A=Alpha>(A: Hi. (P: Yes.)(P: No.))", nullptr, nullptr, nullptr);
    ParseConversation("<B=Bravo>(B: Hi.)", nullptr, nullptr, nullptr);
    RunUntilReplyOrEnd();
    // Fills the comms reply slots with Alpha's offered replies, so StopAllConversations has slots
    // to clear.
    guiFillCommsReplies("Alpha");
    ASSERT_NE(gDialogue.slots[0].node, nullptr);
    // Stopping all conversations also clears pending message text.
    guiAddMessageLogText("typed", 0);
    StopAllConversations();
    EXPECT_EQ(gDialogue.active, nullptr);
    EXPECT_TRUE(gDialogue.offered.empty());
    EXPECT_EQ(gDialogue.slots[0].node, nullptr);
    // -1 is the comms state left after stopping all.
    EXPECT_EQ(gDialogue.commsState, -1);
    EXPECT_STREQ(gMessageLogPendingText, "");
}

} // namespace

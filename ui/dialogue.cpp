// Dialogue lines and conversations with speech.
//
// Owns the active conversations, their node trees, the offered replies and
// the five reply slots, the conversation speech sample and the comms
// partner and name that the comms panel shows. A conversation text is read
// in three steps: the speaker header, a rewrite of the body that turns every
// markup character into a '|' pair (so a line runs to the next '|'), and the
// tree of groups. Does not own the message log's typing (ui/messagelog.cpp)
// nor the ship's log (ui/shiplog.cpp).
#include "ui/dialogue.h"

#include "screens/bridge.h"
#include "script/interpreter.h"
#include "script/symbols.h"
#include "script/vitalobjects.h"
#include "system/canvas.h"
#include "system/errors.h"
#include "system/frameclock.h"
#include "system/rasterfont.h"
#include "system/res/resman.h"
#include "system/settings.h"
#include "system/sound.h"
#include "system/text.h"
#include "ui/drawtypes.h"
#include "ui/messagelog.h"
#include "ui/shiplog.h"
#include "ui/windows.h"
#include "world/scenelist.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The single DialogueState shared by every function below: the active conversation list, the
// offered replies and their five slot copies, the sample playing, the comms name, partner and
// caller, and the parse-time speech base and line counter.
DialogueState gDialogue;

namespace {

constexpr const char* kAudioRoot = "zqk\\resource\\text\\audio";
// A gSettings.language at or past this count falls back to index 0 in every lookup below.
constexpr int kLanguages = 3;
// Base name of a text's speech files and the single line's file, by language.
constexpr const char* kSpeechBaseFormats[kLanguages] = {"%s\\m%s_%s", "%sFrench\\m%s_%s", "%sGerman\\m%s_%s"};
// Slot 0 of every conversation holds the player's name in the current language.
constexpr const char* kPlayerNames[kLanguages] = {"You", "Vous", "Sie"};
constexpr const char* kBracketError = "Dialogue parse error - Number of brackets in dialogue is wrong.";
constexpr int kMaxGroupDepth = 64;    // deeper groups are passed over
constexpr int kMaxStepsAFrame = 4096; // a conversation's steps in one tick
// Height in pixels of one caller list row, also used as the left indent of its text.
constexpr int kCallerRow = 14;
// Shown in the preview window when no reply slot was hovered since the last preview draw.
constexpr const char* kNoPreview = "    ";

bool IsSpeakerLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first slot with that letter wins, so a header entry 'P=' never beats the player in slot 0.
// On -1, callers fall back to the last speaker (speakerCount - 1).
int16_t SpeakerIndex(const Conversation& c, char letter)
{
    for (int16_t i = 0; i < c.speakerCount; ++i)
        if (c.letters[i] == letter)
            return i;
    return -1;
}

// A letter or digit of a speaker's name: the accented letters of code page
// 1252 count as letters (a German "Au\xDFenposten" is one name).
bool IsNameCharacter(char c)
{
    // The cast keeps bytes from 0x80 up from reaching isalnum as negative values.
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80)
        return std::isalnum(code) != 0;
    return (code >= 0xC0 && code != 0xD7 && code != 0xF7) || code == 0x8A || code == 0x8C || code == 0x8E ||
           code == 0x9A || code == 0x9C || code == 0x9E || code == 0x9F;
}

// '<' then letter '=' name pairs up to '>'; returns the position after the
// header. More than four pairs keep the first four; names are cut to fit.
const char* ReadSpeakerHeader(const char* text, Conversation& c)
{
    // Slot 0 is always the player, so speaker index 0 is what marks a line as the player's in
    // ReadLine.
    c.letters[0] = 'P';
    std::snprintf(c.names[0], kSpeakerNameSize, "%s", kPlayerNames[gSettings.language < kLanguages ? gSettings.language : 0]);
    c.speakerCount = 1;
    // Skips the '<' that ParseConversation has already checked.
    const char* p = text + 1;
    while (*p && *p != '>') {
        // A pair needs an uppercase letter directly followed by '='; any other character is
        // stepped over one at a time.
        if (IsSpeakerLetter(p[0]) && p[1] == '=') {
            const char* name = p + 2;
            const char* end = name;
            // The name ends at the first non-name character, so "<A=Kira B=Base>" yields P, A and
            // B with three speakers.
            while (IsNameCharacter(*end))
                ++end;
            // Pairs beyond kConversationSpeakers are still stepped over but not stored.
            if (c.speakerCount < kConversationSpeakers) {
                const int length = static_cast<int>(std::min<std::ptrdiff_t>(end - name, kSpeakerNameSize - 1));
                c.letters[c.speakerCount] = p[0];
                std::memcpy(c.names[c.speakerCount], name, static_cast<size_t>(length));
                c.names[c.speakerCount][length] = 0;
                ++c.speakerCount;
            }
            p = end;
            continue;
        }
        ++p;
    }
    // Without a closing '>' the header runs to the end of the text, so the body is empty.
    return *p == '>' ? p + 1 : p;
}

// Copies a bracket or brace part ("[...]", "{...}") when one starts at p.
const char* CopyPart(const char* p, char open, char close, std::string& out)
{
    // Not at the opening character: nothing is copied and p is returned unchanged.
    if (*p != open)
        return p;
    // The part is copied with both brackets; an unclosed part takes the rest of the text.
    while (*p && *p != close)
        out += *p++;
    if (*p == close)
        out += *p++;
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// --- Tree building ---------------------------------------------------------

enum class Token {
    Open,
    Close,
    Line,
    Value,
    End,
    Other
};

struct Parser {
    Conversation& c;
    const std::string& s;
    // Index into s. Between tokens it sits on a '|' or at s.size().
    size_t at;
    int16_t lastOther; // default addressee of a reply without brackets
};

// Every node lives in the conversation's own node store, so freeing the conversation frees the
// tree. A new node starts with no links, no speech, value 0 and speaker 0.
DialogueNode* NewNode(Conversation& c, uint32_t flags)
{
    DialogueNode& n = c.nodes.emplace_back();
    n.flags = flags;
    n.value = 0;
    n.speaker = 0;
    n.addressed = 0;
    n.speech = nullptr;
    n.next = n.alternative = nullptr;
    return &n;
}

Token Peek(const Parser& p)
{
    if (p.at + 1 >= p.s.size() || p.s[p.at] != '|')
        return p.at >= p.s.size() ? Token::End : Token::Other;
    switch (p.s[p.at + 1]) {
    case '(': return Token::Open;
    case ')': return Token::Close;
    case ':': return Token::Line;
    case '=': return Token::Value;
    case 'x': return Token::End;
    default: return Token::Other;
    }
}

// Passes over the token at p (or the text up to the next '|').
void Skip(Parser& p)
{
    // Moves past a two-character pair, then over plain text up to the next '|'. For example
    // "|&abc|:A" leaves at on "|:A", so text after an '&' is dropped.
    if (p.at < p.s.size() && p.s[p.at] == '|')
        p.at += 2;
    while (p.at < p.s.size() && p.s[p.at] != '|')
        ++p.at;
}

// Brackets of a reply: the addressed speaker's letter and the '-' and '+'
// flags.
void ReadReplyPart(Parser& p, DialogueNode& n)
{
    const std::string& s = p.s;
    if (p.at >= s.size() || s[p.at] != '[')
        return;
    // The scan stops at ']' or at '|', so an unclosed bracket cannot swallow the next token. A
    // letter missing from the header is ignored, and a later letter overrides an earlier one.
    for (++p.at; p.at < s.size() && s[p.at] != ']' && s[p.at] != '|'; ++p.at) {
        const char ch = s[p.at];
        if (ch == '-')
            n.flags |= kNodeMayPass;
        else if (ch == '+')
            n.flags |= kNodeClosing;
        else if (IsSpeakerLetter(ch) && SpeakerIndex(p.c, ch) >= 0)
            n.addressed = SpeakerIndex(p.c, ch);
    }
    if (p.at < s.size() && s[p.at] == ']')
        ++p.at;
}

DialogueNode* ReadLine(Parser& p)
{
    const std::string& s = p.s;
    // Passes over "|:". The rewrite always puts the speaker's letter right after it.
    p.at += 2;
    const char letter = p.at < s.size() ? s[p.at] : 0;
    if (p.at < s.size())
        ++p.at;
    DialogueNode* n = NewNode(p.c, 0);
    const int16_t speaker = SpeakerIndex(p.c, letter);
    // An unknown letter falls back to the last header speaker, the same fallback the rewrite uses
    // for the printed name.
    n->speaker = speaker >= 0 ? speaker : static_cast<int16_t>(p.c.speakerCount - 1);
    // A player line is addressed by default to the last non-player speaker parsed so far. Example:
    // "A: Hi (P: Yes)" addresses the reply to A. Brackets read just after may override this.
    if (n->speaker == 0) {
        n->flags |= kNodePlayer;
        n->addressed = p.lastOther;
    } else {
        p.lastOther = n->speaker;
    }
    ReadReplyPart(p, *n);
    // Braces give the short label shown on the reply button; without them the label is the whole
    // line.
    if (p.at < s.size() && s[p.at] == '{') {
        // The label stops at '}' or at the next '|', whichever comes first.
        const size_t close = s.find_first_of("}|", p.at);
        const size_t stop = close == std::string::npos ? s.size() : close;
        n->label = s.substr(p.at + 1, stop - p.at - 1);
        p.at = stop < s.size() && s[stop] == '}' ? stop + 1 : stop;
    }
    size_t end = s.find('|', p.at);
    if (end == std::string::npos)
        end = s.size();
    // Trailing blanks are trimmed. The line keeps the "Name - " prefix the rewrite put in front of
    // it.
    size_t last = end;
    while (last > p.at && IsBlank(s[last - 1]))
        --last;
    n->line = s.substr(p.at, last - p.at);
    if (n->label.empty())
        n->label = n->line;
    p.at = end;
    // The speech file is speechBase + "_" + lineCounter + ".wav". The counter counts every line in
    // parse order, even lines with no file, so the third line of a text looks for base_2.wav. The
    // base is set only while StartConversation parses.
    if (gDialogue.speechBase[0]) {
        char path[sizeof gDialogue.speechBase + 16];
        std::snprintf(path, sizeof path, "%s_%1i.wav", gDialogue.speechBase, gDialogue.lineCounter);
        if (ResFileExists(path)) {
            n->speech = ResRegisterLoad(path, ResType::Sound);
            ResSetModelFlag(n->speech);
        }
    }
    ++gDialogue.lineCounter;
    return n;
}

DialogueNode* ReadValue(Parser& p)
{
    p.at += 2;
    DialogueNode* n = NewNode(p.c, kNodeValue);
    const char* text = p.s.c_str() + p.at;
    char* end = nullptr;
    // strtol reads a decimal after "|=" and gives 0 when there is no number. The clamp keeps a
    // wider long inside int32_t.
    const long value = std::strtol(text, &end, 10);
    n->value = static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
    // Moves on to the next '|' after the number.
    Skip(p);
    return n;
}

// A singly linked run of nodes through next; an empty chain has a null first.
struct Chain {
    DialogueNode* first;
    DialogueNode* last;
};

void Append(Chain& chain, DialogueNode* n)
{
    if (!chain.first)
        chain.first = n;
    else
        chain.last->next = n;
    chain.last = n;
}

// Passes over a group too deep to build, up to its closing bracket.
void SkipGroup(Parser& p)
{
    // Called after the group's own '(' was passed over, so depth starts at 1. An unbalanced tail
    // stops at End.
    for (int depth = 1; depth > 0;) {
        const Token t = Peek(p);
        if (t == Token::End)
            return;
        depth += t == Token::Open ? 1 : t == Token::Close ? -1
                                                          : 0;
        Skip(p);
    }
}

// The tokens of one group (after its '(' up to its ')'), or of the outermost
// level (up to the end of the text), chained in order.
Chain ParseDialogueGroup(Parser& p, int depth)
{
    const bool outermost = depth == 0;
    Chain chain{};
    for (;;) {
        const Token t = Peek(p);
        if (t == Token::End)
            break;
        if (t == Token::Close) {
            Skip(p);
            // Parsing starts just after the text's first "|(", so that group's ')' turns up at the
            // outermost level and is passed over.
            if (outermost)
                continue; // the outermost group's own ')'
            break;
        }
        if (t == Token::Line) {
            Append(chain, ReadLine(p));
            continue;
        }
        if (t == Token::Value) {
            Append(chain, ReadValue(p));
            continue;
        }
        // Any other token, such as text outside a line or an '&' piece, is dropped.
        if (t != Token::Open) {
            Skip(p);
            continue;
        }
        // A set of alternatives: a choice point, each bracketed group one
        // alternative, linked through the alternative links of their first
        // nodes and back to the choice point at their ends.
        DialogueNode* choice = NewNode(p.c, kNodeStructural | kNodeChoice);
        Append(chain, choice);
        DialogueNode* previous = nullptr;
        while (Peek(p) == Token::Open) {
            Skip(p);
            // Groups nested past kMaxGroupDepth are skipped and give no alternative at all.
            if (depth >= kMaxGroupDepth) {
                SkipGroup(p);
                continue;
            }
            Chain alternative = ParseDialogueGroup(p, depth + 1);
            // An empty group gets a structural placeholder so the alternative list still has a
            // first node to link.
            if (!alternative.first)
                alternative.first = alternative.last = NewNode(p.c, kNodeStructural);
            // Each branch returns to the choice point when it ends, so the choice is weighed again
            // after every reply. For "(a)(b)": choice.next is a's first node, whose alternative
            // link goes to b's first node, whose alternative link goes to the marker.
            alternative.last->next = choice;
            (previous ? previous->alternative : choice->next) = alternative.first;
            previous = alternative.first;
        }
        // At the end of the text the end node closes the alternatives too.
        const bool atEnd = outermost && Peek(p) == Token::End;
        DialogueNode* marker = NewNode(p.c, kNodeStructural | kNodeEndAlternatives | (atEnd ? uint32_t{kNodeEnd} : 0u));
        (previous ? previous->alternative : choice->next) = marker;
        // The chain goes on from the marker, so the next token is appended to marker->next.
        chain.last = marker;
        if (atEnd)
            p.c.end = marker;
    }
    return chain;
}

// --- Running ---------------------------------------------------------------

void ForgetSlots(const Conversation* c)
{
    // A null conversation clears all five slots.
    for (OfferedReply& slot : gDialogue.slots)
        if (!c || slot.conversation == c)
            slot = OfferedReply{};
}

void WithdrawReplies(const Conversation* c)
{
    // Removing a conversation's replies from both the list and the slots before it is deleted
    // keeps them from pointing at freed nodes and names.
    std::erase_if(gDialogue.offered, [c](const OfferedReply& r) { return r.conversation == c; });
    ForgetSlots(c);
}

void FreeConversation(Conversation* c)
{
    WithdrawReplies(c);
    delete c;
}

// The comms name and the speaker whose picture the comms panel shows.
void SetCommsName(const char* name)
{
    std::snprintf(gDialogue.commsName, sizeof gDialogue.commsName, "%s", name);
    guiSetCommsSpeaker(name);
}

// The line is logged and spoken: its sample replaces the one playing and
// times it, else its text does.
void SpeakLine(Conversation& c, const DialogueNode& n)
{
    // Shows the name of the line's own speaker, so a player reply shows the player's name.
    SetCommsName(c.names[n.speaker]);
    AddShipLogText(gScriptVars.missionClock, n.line.c_str());
    // A duration computed from the text, replaced by guiSpeechTicks when the line has a sample.
    int32_t time = guiMessageTextDuration(n.line.c_str(), nullptr);
    if (auto* sample = n.speech ? static_cast<SoundSlot*>(ResGet(n.speech)) : nullptr) {
        // gDialogue.playing is shared, so one conversation's sample cuts off another
        // conversation's.
        if (gDialogue.playing && gDialogue.playing != sample)
            SoundStop(gDialogue.playing);
        gDialogue.playing = sample;
        SoundStart(sample, 0, 0, 0, 0);
        time = guiSpeechTicks(sample, time);
    }
    // UpdateConversations counts speakingTime down. The speaking flag keeps the conversation from
    // stepping until it reaches zero.
    c.speakingTime = time;
    c.flags |= kConversationSpeaking;
    gScriptMission.dialogueCountdown = time;
}

DialogueNode* After(const Conversation& c, const DialogueNode* n)
{
    // The last node of a chain has no next and leads to the end node.
    return n->next ? n->next : c.end;
}

// A choice point: moves past its alternatives when the taken replies allow,
// else offers the untaken ones and waits. Always stops the conversation.
void StepChoice(Conversation& c, DialogueNode* choice)
{
    bool closing = false, anyTaken = false, untakenAllMayPass = true, anyUntaken = false;
    DialogueNode* a = choice->next;
    int guard = 0;
    // The walk follows alternative links to the marker; guard caps it at kMaxStepsAFrame links.
    for (; a && !(a->flags & kNodeEndAlternatives) && guard < kMaxStepsAFrame; a = a->alternative, ++guard) {
        if (a->flags & kNodeTaken) {
            anyTaken = true;
            closing = closing || (a->flags & kNodeClosing);
        } else {
            anyUntaken = true;
            untakenAllMayPass = untakenAllMayPass && (a->flags & kNodeMayPass);
        }
    }
    // If the walk ended without reaching a marker, the end node stands in.
    DialogueNode* marker = a && (a->flags & kNodeEndAlternatives) ? a : c.end;
    // Moves on if a taken reply was closing ('+'), if something was taken and every untaken reply
    // is '-', or if none are left. Example: one taken and two untaken '-' replies moves on; if one
    // untaken reply lacks '-', the untaken replies are offered again.
    if (closing || (anyTaken && untakenAllMayPass) || !anyUntaken) {
        // An end marker becomes current itself, so UpdateConversations can end the conversation.
        c.current = (marker->flags & kNodeEnd) ? marker : After(c, marker);
        return;
    }
    for (a = choice->next; a && a != marker; a = a->alternative)
        if (!(a->flags & kNodeTaken))
            gDialogue.offered.push_back({a, &c, c.names[a->addressed]});
    // Stays waiting until guiClickCommsReply clears the flag.
    c.flags |= kConversationWaiting;
    gDialogue.callerListOpen = 1;
}

// One step on the current node; true when the conversation stops for now.
bool Step(Conversation& c)
{
    DialogueNode* n = c.current;
    // The step does nothing here; UpdateConversations ends the conversation once speech is over.
    if (n->flags & kNodeEnd)
        return true;
    if (n->flags & kNodeChoice) {
        StepChoice(c, n);
        return true;
    }
    if (n->flags & kNodeValue) {
        // A script variable's value need not be aligned.
        if (c.resultVariable)
            std::memcpy(c.resultVariable, &n->value, sizeof n->value);
        c.current = After(c, n);
        return false;
    }
    if (n->flags & kNodeStructural) {
        c.current = After(c, n);
        return false;
    }
    // Only non-player lines become lastLine, which CommsQuestion returns as the question.
    if (!(n->flags & kNodePlayer)) {
        gDialogue.commsPartner = c.partner;
        c.lastLine = n;
    }
    SpeakLine(c, *n);
    c.current = After(c, n);
    return true;
}

bool FindsItem(const Conversation* c, const SceneItem* item)
{
    // A null item matches every conversation.
    return !item || c->item == item;
}

const RasterFont* WindowFont(const WindowHandle* window, const RasterFont* fallback)
{
    if (window->font && window->font->data)
        return static_cast<const RasterFont*>(window->font->data);
    return fallback;
}

bool MouseIn(const WindowHandle* window)
{
    // Inclusive on all four edges of rect.
    return gWindows.mouseX >= window->rect[0] && gWindows.mouseX <= window->rect[2] &&
           gWindows.mouseY >= window->rect[1] && gWindows.mouseY <= window->rect[3];
}

// The distinct callers of the offered replies, in list order.
std::vector<const char*> Callers()
{
    std::vector<const char*> callers;
    // Deduplicates by string compare, keeping the order of first appearance. The pointers are into
    // the conversations' name arrays and are valid only while those conversations live.
    for (const OfferedReply& r : gDialogue.offered) {
        bool known = false;
        for (const char* name : callers)
            known = known || std::strcmp(name, r.caller) == 0;
        if (!known)
            callers.push_back(r.caller);
    }
    return callers;
}

// The caller row under the mouse, or -1.
int32_t CallerRowAtMouse(const WindowHandle* window)
{
    if (!MouseIn(window))
        return -1;
    // Two pixels below the top edge, then 14 per row. For example, a mouse at rect[1] + 30 gives y
    // = 28 and row 2.
    const int32_t y = gWindows.mouseY - window->rect[1] - 2;
    return y >= 0 ? y / kCallerRow : -1;
}

void AnswerCaller(const char* caller)
{
    // A null partner makes the comms panel show the caller's name. The stored caller is what
    // guiClickCommsReply refills the slots from.
    gDialogue.commsPartner = nullptr;
    SetCommsName(caller);
    std::snprintf(gDialogue.caller, sizeof gDialogue.caller, "%s", caller);
    gDialogue.callerListOpen = 0;
    guiFillCommsReplies(caller);
}

int32_t WindowSlot(const WindowHandle* window)
{
    if (window->subject.kind != WindowSubject::Kind::CommsSlot)
        return -1;
    const int32_t slot = window->subject.slot;
    // Only comms-slot windows with a slot from 0 to kCommsReplySlots - 1 map to a slot.
    return slot >= 0 && slot < kCommsReplySlots ? slot : -1;
}

// The speech file of a single dialogue line, when it exists.
bool SingleLineSpeech(const char* resourceName, char* out, int outSize)
{
    char base[kSpeechNameSize];
    if (!DialogueSpeechBase(resourceName, base, sizeof base))
        return false;
    // A single line uses index 0 only. A truncated name or a missing file gives false.
    const int written = std::snprintf(out, static_cast<size_t>(outSize), "%s_0.wav", base);
    return written > 0 && written < outSize && ResFileExists(out);
}

} // namespace

bool DialogueSpeechBase(const char* resourceName, char* out, int outSize)
{
    // Failure always leaves out empty.
    out[0] = 0;
    const size_t length = resourceName ? strnlen(resourceName, kResNameSize) : 0;
    const char* slash = resourceName ? std::strrchr(resourceName, '\\') : nullptr;
    // The name needs at least four characters and a backslash.
    if (length < 4 || !slash)
        return false;
    const size_t cut = static_cast<size_t>(slash - resourceName);
    char letters[3] = {};
    // Up to two characters just before the last backslash. For "x\ab\t01.txt", cut is 4, the
    // letters are "ab", fileLength is 7 and the file part is "t01". Language 0 then gives the
    // audio root followed by "\mab_t01".
    const size_t from = cut >= 2 ? cut - 2 : 0;
    std::memcpy(letters, resourceName + from, cut - from);
    char file[kResNameSize] = {};
    const size_t fileLength = length - cut - 1;
    // The last four characters of the file part are dropped; with four or fewer the file part
    // stays empty.
    if (fileLength > 4)
        std::memcpy(file, slash + 1, fileLength - 4);
    const int language = gSettings.language < kLanguages ? gSettings.language : 0;
    const int written = std::snprintf(out, static_cast<size_t>(outSize), kSpeechBaseFormats[language], kAudioRoot,
                                      letters, file);
    // A truncated result counts as a failure.
    if (written < 0 || written >= outSize) {
        out[0] = 0;
        return false;
    }
    return true;
}

std::string RewriteConversationBody(const char* body, const Conversation& c)
{
    std::string out;
    const char* p = body;
    while (*p) {
        // Any uppercase letter followed by ':' starts a line, wherever it occurs in the body.
        if (IsSpeakerLetter(p[0]) && p[1] == ':') {
            const char letter = p[0];
            out += "|:";
            out += letter;
            p += 2;
            while (*p == ' ' || *p == '\t')
                ++p;
            p = CopyPart(p, '[', ']', out);
            p = CopyPart(p, '{', '}', out);
            while (IsBlank(*p))
                ++p;
            const int16_t speaker = SpeakerIndex(c, letter);
            // Prefixes the line with the speaker's name and " - ", so the logged text starts with
            // who speaks.
            out += c.names[speaker >= 0 ? speaker : c.speakerCount - 1];
            out += " - ";
            continue;
        }
        switch (*p) {
        case '(':
        case ')':
        case '=':
        case '&':
            out += '|';
            out += *p;
            break;
        // '*' becomes an Other pair followed by "|=", so the number after it is read as a value
        // node, just as after '='.
        case '*':
            out += "|*|=";
            break;
        case '|':
            break; // not markup of its own: a line runs to the next pair
        default:
            out += *p;
        }
        ++p;
    }
    // The closing "|x" makes sure Peek meets End.
    out += "|x";
    return out;
}

Conversation* ParseConversation(const char* text, int32_t* resultVariable, SceneItem* item, SceneItem* partner)
{
    if (!text || text[0] != '<')
        return nullptr;
    auto* c = new Conversation{};
    const char* body = ReadSpeakerHeader(text, *c);
    const std::string s = RewriteConversationBody(body, *c);
    int32_t open = 0, close = 0;
    // Counts only "|(" and "|)" pairs. Stepping over each pair's second character keeps a pair
    // from being read twice.
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == '|') {
            open += s[i + 1] == '(';
            close += s[i + 1] == ')';
            ++i;
        }
    if (open != close) {
        FatalError(kBracketError);
        delete c; // parsing on would run past the groups' ends
        return nullptr;
    }
    // Text before the first "|(" is not parsed. lastOther starts at 1, the first named speaker,
    // when the header named anyone, and at 0 otherwise.
    Parser p{*c, s, s.find("|("), static_cast<int16_t>(c->speakerCount > 1 ? 1 : 0)};
    if (p.at == std::string::npos)
        p.at = s.size();
    else
        p.at += 2;
    // A structural root where stepping begins.
    c->root = NewNode(*c, kNodeStructural);
    const Chain chain = ParseDialogueGroup(p, 0);
    c->root->next = chain.first;
    // No end node was made unless the text finished on a set of alternatives. An empty body links
    // root straight to end.
    if (!c->end) {
        c->end = NewNode(*c, kNodeStructural | kNodeEnd);
        if (chain.last)
            chain.last->next = c->end;
        else
            c->root->next = c->end;
    }
    c->current = c->root;
    c->resultVariable = resultVariable;
    c->item = item;
    c->partner = partner;
    // Appended at the tail, so UpdateConversations handles conversations in the order they
    // started.
    Conversation** tail = &gDialogue.active;
    while (*tail)
        tail = &(*tail)->next;
    *tail = c;
    // StopAllConversations sets this back to 0.
    gCommsArmRequest = 255;
    return c;
}

void StartConversation(Resource* textResource, int32_t* resultVariable, SceneItem* item, SceneItem* partner)
{
    const auto* text = textResource ? static_cast<const char*>(textResource->data) : nullptr;
    if (!text)
        return;
    // Restarting the counter makes this text's first line look for _0.wav.
    gDialogue.lineCounter = 0;
    DialogueSpeechBase(textResource->name, gDialogue.speechBase, sizeof gDialogue.speechBase);
    if (Conversation* c = ParseConversation(text, resultVariable, item, partner))
        c->text = textResource;
    // Clearing the base means only this parse loads line speech; if DialogueSpeechBase failed, no
    // line speech was loaded.
    gDialogue.speechBase[0] = 0;
}

uint8_t PlayDialogue(Resource* textResource, int32_t* resultVariable, SceneItem* item, SceneItem* partner)
{
    const auto* text = textResource ? static_cast<const char*>(textResource->data) : nullptr;
    if (!text) {
        char message[kResNameSize + 48];
        std::snprintf(message, sizeof message, "Could not find dialogue script '%s'",
                      textResource ? textResource->name : "");
        DebugMessageBox(message, "DIALOGUE error");
        return 0;
    }
    if (text[0] == '<') {
        if (!gPlayerShipLost)
            StartConversation(textResource, resultVariable, item, partner);
        return 255;
    }
    bool hasMark = false;
    int32_t time = guiMessageTextDuration(text, &hasMark);
    if (gPresentation.running) {
        guiAddMessageLogText(text, 0);
        char speech[300];
        if (SingleLineSpeech(textResource->name, speech, sizeof speech)) {
            // With a mark, the speech is handed to the message log and a fixed time is used;
            // without one, it plays at once and sets the time.
            if (hasMark) {
                guiSetMessageLogSpeech(speech);
                time = kPendingSpeechLineTime;
            } else {
                time = guiPlaySpeech(speech, time);
            }
        }
    } else {
        AddShipLogText(gScriptVars.missionClock, text);
    }
    gSpeechCountdown = time;
    gScriptMission.dialogueCountdown = time;
    return 255;
}

void UpdateConversations()
{
    Conversation* c = gDialogue.active;
    while (c) {
        // Saved first because EndConversation frees c.
        Conversation* next = c->next;
        if (c->speakingTime > 0) {
            c->speakingTime -= gFrameClock.frameTicks;
            if (c->speakingTime <= 0) {
                c->speakingTime = 0;
                c->flags &= ~kConversationSpeaking;
                gDialogue.commsPartner = nullptr;
            }
        }
        // The conversation ends only after its last line's speech has run out.
        if (c->current->flags & kNodeEnd) {
            if (!(c->flags & kConversationSpeaking))
                EndConversation(c);
        } else if (!(c->flags & (kConversationWaiting | kConversationSpeaking))) {
            // Steps until Step reports a stop; the cap keeps a run of non-stopping nodes from
            // holding one tick forever.
            for (int steps = 0; steps < kMaxStepsAFrame && !Step(*c); ++steps) {
            }
        }
        c = next;
    }
}

void EndConversation(Conversation* conversation)
{
    // Unlinks through a pointer to the link, so the head needs no special case. A conversation not
    // in the list is left alone.
    for (Conversation** link = &gDialogue.active; *link; link = &(*link)->next)
        if (*link == conversation) {
            *link = conversation->next;
            FreeConversation(conversation);
            return;
        }
}

void EndSceneItemConversations(SceneItem* item)
{
    Conversation* c = gDialogue.active;
    while (c) {
        Conversation* next = c->next;
        // Matches the partner, not the item.
        if (c->partner == item)
            EndConversation(c);
        c = next;
    }
}

void StopAllConversations()
{
    while (gDialogue.active)
        EndConversation(gDialogue.active);
    gDialogue.offered.clear();
    ForgetSlots(nullptr);
    if (gDialogue.playing)
        SoundStop(gDialogue.playing);
    gDialogue.playing = nullptr;
    gDialogue.commsPartner = nullptr;
    gDialogue.commsState = -1;
    // No conversation is left to bring the comms panel out for.
    gCommsArmRequest = 0;
    guiClearMessageLog();
}

void ResetDialogue()
{
    StopAllConversations();
    gDialogue = DialogueState{};
}

void ResetConversationLists()
{
    // The lists' records are ours, not the reset pools': free them here.
    Conversation* c = gDialogue.active;
    gDialogue.active = nullptr;
    // Unlike EndConversation, this path deletes records without stopping sound or touching comms
    // fields.
    while (c) {
        Conversation* next = c->next;
        delete c;
        c = next;
    }
    gDialogue.offered.clear();
    ForgetSlots(nullptr);
}

uint8_t IsInConversation(SceneItem* item)
{
    // Returns 255 when any active conversation matches, 0 otherwise; a null item matches any
    // active conversation.
    for (const Conversation* c = gDialogue.active; c; c = c->next)
        if (FindsItem(c, item))
            return 255;
    return 0;
}

SceneItem* ConversationShipOfText(const Resource* text)
{
    SceneItem* ship = nullptr;
    for (const Conversation* c = gDialogue.active; c; c = c->next)
        if (text && c->text == text)
            ship = c->item ? c->item : c->partner;
    return ship;
}

void guiFillCommsReplies(const char* callerName)
{
    int slot = 0;
    // Copies up to five replies from this caller in list order and clears the rest; a null name
    // clears all slots.
    for (const OfferedReply& r : gDialogue.offered)
        if (slot < kCommsReplySlots && callerName && std::strcmp(r.caller, callerName) == 0)
            gDialogue.slots[slot++] = r;
    for (; slot < kCommsReplySlots; ++slot)
        gDialogue.slots[slot] = OfferedReply{};
}

void guiDrawCommsCallerList(WindowHandle* window)
{
    window->redrawCount = gWindows.redrawValue > 0 ? gWindows.redrawValue : 1;
    if (!gDialogue.callerListOpen)
        return;
    const std::vector<const char*> callers = Callers();
    // A single caller is answered at once, without drawing the list.
    if (callers.size() == 1) {
        AnswerCaller(callers[0]);
        return;
    }
    const Canvas canvas = ScreenCanvas();
    if (!canvas.pixels)
        return;
    const ClipRect clip{window->rect[0], window->rect[1], window->rect[2], window->rect[3]};
    const int32_t hovered = CallerRowAtMouse(window);
    for (size_t row = 0; row < callers.size(); ++row) {
        const int32_t top = kCallerRow * static_cast<int32_t>(row + 1);
        // Rows that would start below the window's height are not drawn.
        if (top > window->height)
            break;
        const RasterFont* font = static_cast<int32_t>(row) == hovered ? gFontR : WindowFont(window, gFontB);
        int16_t x = static_cast<int16_t>(window->rect[0] + kCallerRow);
        int16_t y = static_cast<int16_t>(window->rect[1] + top);
        CanvasTextWrap(canvas, x, y, callers[row], font, clip);
    }
}

void guiClickCommsCallerList(WindowHandle* window)
{
    // A click on a closed list only opens it.
    if (!gDialogue.callerListOpen) {
        gDialogue.callerListOpen = 1;
        return;
    }
    const std::vector<const char*> callers = Callers();
    const int32_t row = CallerRowAtMouse(window);
    if (row >= 0 && row < static_cast<int32_t>(callers.size()))
        AnswerCaller(callers[static_cast<size_t>(row)]);
}

void guiDrawCommsReply(WindowHandle* window)
{
    window->flags |= kWindowNoFlash;
    const int32_t slot = WindowSlot(window);
    if (slot < 0 || gDialogue.offered.empty() || !gDialogue.slots[slot].node)
        return;
    window->text = gDialogue.slots[slot].node->label.c_str();
    guiDrawStringWindow(window);
    // guiDrawCommsReplyPreview reads this and resets it to -1, so it stays set only for frames in
    // which a reply window had the mouse over it.
    if (MouseIn(window))
        gDialogue.preview = slot;
}

const char* CommsQuestion()
{
    // The question shown is the last non-player line of the conversation in slot 0.
    const OfferedReply& first = gDialogue.slots[0];
    if (gDialogue.offered.empty() || !first.node || !first.conversation || !first.conversation->lastLine)
        return nullptr;
    return first.conversation->lastLine->line.c_str();
}

void guiDrawCommsReplyPreview(WindowHandle* window)
{
    const int32_t slot = gDialogue.preview;
    const DialogueNode* node = slot >= 0 && slot < kCommsReplySlots ? gDialogue.slots[slot].node : nullptr;
    window->text = node ? node->label.c_str() : kNoPreview;
    guiDrawStringWindow(window);
    gDialogue.preview = -1;
}

void guiClickCommsReply(WindowHandle* window)
{
    const int32_t slot = WindowSlot(window);
    // Replies are ignored while the caller list is open.
    if (slot < 0 || gDialogue.callerListOpen || !gDialogue.slots[slot].node)
        return;
    // Copied because WithdrawReplies clears the slot below.
    const OfferedReply reply = gDialogue.slots[slot];
    Conversation& c = *reply.conversation;
    DialogueNode* node = reply.node;
    // Marks the alternative so StepChoice counts it as taken and does not offer it again.
    node->flags |= kNodeTaken;
    gDialogue.commsPartner = (node->flags & kNodePlayer) ? nullptr : c.partner;
    // The reply's first node is spoken here, so stepping resumes after it instead of speaking it
    // twice.
    c.current = After(c, node);
    c.flags &= ~kConversationWaiting;
    SpeakLine(c, *node);
    WithdrawReplies(&c);
    gDialogue.callerListOpen = 0;
    // Refills for the same caller, so that caller's replies from other conversations stay offered.
    guiFillCommsReplies(gDialogue.caller);
}

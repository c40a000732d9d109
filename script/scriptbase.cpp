// The compiled form: buffers, emitters, line markers, briefing index, mark.
// See scriptbase.h.
#include "script/scriptbase.h"

#include "script/interpreter.h"
#include "script/keywords.h"
#include "script/scriptfiles.h"
#include "system/errors.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

// Unlike the buffers, the line-marker table and the mark below are file-local and are reached only
// through the functions here.
ScriptBuffers gScriptBuffers;
BriefingIndex gBriefings;

namespace {

// Start position of every line marker in the token buffer, in order.
uint32_t gLineMarkers[kTokenCapacity / 2];
// Each marker takes two token pairs and ReserveTokens(2) runs first, so the count stays within the
// table's kTokenCapacity / 2 entries; RestoreCompiledStream also clamps it to that size.
uint32_t gLineMarkerCount;

// The three cursors taken by MarkScriptBuffers; RollBackScriptBuffers returns all three together,
// so the marker table stays in step with the tokens.
struct BufferMark {
    uint32_t tokenCursor;
    uint32_t dataCursor;
    uint32_t lineMarkerCount;
};
BufferMark gMark;

// Checks room for `pairs` more pairs before any is written; subtracting the cursor from the
// capacity, rather than adding to the cursor, keeps the sum from wrapping.
void ReserveTokens(uint32_t pairs)
{
    if (pairs > kTokenCapacity - gScriptBuffers.tokenCursor)
        ReportScriptDrasticError("Script Buffer OVERFLOW !!!");
}

} // namespace

// Forgiving only adds the file's name to the noted problems; the message box and
// EndOnDrasticScriptError follow either way, and as the function is declared noreturn no caller's
// write runs after a failed check.
void ReportScriptDrasticError(const char* text)
{
    if (DrasticScriptErrorsForgiven())
        NoteNamedProblem(std::string(CurrentScriptFileName()) + ": " + text);
    DebugMessageBox(text, "SCRIPT DRASTIC ERROR!!!");
    EndOnDrasticScriptError();
}

void EmitToken(uint32_t id, uint32_t value)
{
    ReserveTokens(1);
    gScriptBuffers.tokens[gScriptBuffers.tokenCursor++] = {id, value};
}

void EmitKeywordToken(uint32_t id)
{
    EmitToken(id, 0);
}

uint32_t AppendScriptData(const void* bytes, uint32_t count)
{
    // With 10 bytes free, a count of 10 fits and 11 is a drastic error; a zero count copies
    // nothing and returns the current cursor as the offset.
    if (count > kDataCapacity - gScriptBuffers.dataCursor)
        ReportScriptDrasticError("Data Buffer OVERFLOW !!!");
    uint32_t offset = gScriptBuffers.dataCursor;
    if (count)
        std::memcpy(gScriptBuffers.data + offset, bytes, count);
    gScriptBuffers.dataCursor += count;
    return offset;
}

uint32_t EmitDataToken(uint32_t id, const void* bytes, uint32_t count)
{
    // Token room is checked before the bytes are copied, so a full token buffer is reported before
    // any data is appended.
    ReserveTokens(1);
    uint32_t offset = AppendScriptData(bytes, count);
    EmitToken(id, offset);
    return offset;
}

void EmitTextToken(const char* text, uint32_t length)
{
    ReserveTokens(1);
    // Checks the text and its terminating zero together: with 10 bytes free a length of 9 fits, 9
    // plus the zero making 10, and a length of 10 is refused.
    if (length >= kDataCapacity - gScriptBuffers.dataCursor)
        ReportScriptDrasticError("Data Buffer OVERFLOW !!!");
    const char zero = 0;
    uint32_t offset = AppendScriptData(text, length);
    AppendScriptData(&zero, 1);
    EmitToken(kw::DATA, offset);
}

void EmitNumberToken(float number)
{
    ReserveTokens(1);
    uint32_t offset = AppendScriptData(&number, sizeof number);
    // The top bit marks the four bytes as a float; DataTokenOffset strips it again on reading.
    EmitToken(kw::DATA, offset | kDataNumberBit);
}

float ScriptDataNumber(uint32_t value)
{
    uint32_t offset = DataTokenOffset(value);
    float number = 0.0f;
    // All four bytes must lie inside the buffer; an offset past kDataCapacity - 4 reads as 0.
    // memcpy is used because the offset need not be aligned for a float.
    if (offset <= kDataCapacity - sizeof number)
        std::memcpy(&number, gScriptBuffers.data + offset, sizeof number);
    return number;
}

const char* ScriptDataText(uint32_t value)
{
    uint32_t offset = DataTokenOffset(value);
    return offset < kDataCapacity ? gScriptBuffers.data + offset : "";
}

void EmitLineMarker(uint32_t lineIndex, uint32_t nextLineOffset, uint32_t fileName)
{
    ReserveTokens(2);
    // The table stays in increasing order, as markers are appended only at the growing cursor and
    // a roll-back only truncates; the binary searches below depend on it.
    gLineMarkers[gLineMarkerCount++] = gScriptBuffers.tokenCursor;
    EmitToken(kw::LINE, lineIndex);
    EmitToken(nextLineOffset, fileName);
}

const ScriptToken* FindLineMarker(uint32_t position)
{
    const uint32_t* end = gLineMarkers + gLineMarkerCount;
    // lower_bound gives the first marker at or after the position, so the one before it starts
    // strictly before: with markers at 0, 10 and 20, position 15 gives 10, position 10 gives 0 and
    // position 0 gives null.
    const uint32_t* after = std::lower_bound(static_cast<const uint32_t*>(gLineMarkers), end, position);
    if (after == gLineMarkers)
        return nullptr;
    return &gScriptBuffers.tokens[after[-1]];
}

const ScriptToken* FindLineEndMarker(uint32_t position)
{
    const uint32_t* end = gLineMarkers + gLineMarkerCount;
    // Same search, keeping the entry found: with markers at 0, 10 and 20, position 15 gives 20,
    // position 10 gives the marker at 10, and a position past 20 gives null.
    const uint32_t* at = std::lower_bound(static_cast<const uint32_t*>(gLineMarkers), end, position);
    if (at == end)
        return nullptr;
    return &gScriptBuffers.tokens[*at];
}

void ClearBriefingIndex()
{
    // Every slot is reset, not just the first count, so a briefing never seen reads as
    // kNoScriptPosition.
    for (int i = 0; i < kMaxBriefings; ++i) {
        gBriefings.declare[i] = kNoScriptPosition;
        gBriefings.begin[i] = kNoScriptPosition;
        gBriefings.end[i] = kNoScriptPosition;
    }
    gBriefings.count = 0;
}

void MarkScriptBuffers()
{
    // Only one mark is kept; a second call replaces the first.
    gMark = {gScriptBuffers.tokenCursor, gScriptBuffers.dataCursor, gLineMarkerCount};
}

void RollBackScriptBuffers()
{
    // What the last mission compiled above the mark goes with it, so the
    // next mission's buffers hold nothing but its own.
    std::fill(gScriptBuffers.tokens + gMark.tokenCursor, std::end(gScriptBuffers.tokens), ScriptToken{});
    std::fill(gScriptBuffers.data + gMark.dataCursor, std::end(gScriptBuffers.data), '\0');
    std::fill(gLineMarkers + gMark.lineMarkerCount, std::end(gLineMarkers), 0u);
    gScriptBuffers.tokenCursor = gMark.tokenCursor;
    gScriptBuffers.dataCursor = gMark.dataCursor;
    gLineMarkerCount = gMark.lineMarkerCount;
}

CompiledStreamCopy CopyCompiledStream()
{
    CompiledStreamCopy copy;
    // The copy lives on the heap, one ScriptBuffers holding 24000 eight-byte pairs plus 56000 data
    // bytes.
    copy.buffers = std::make_unique<ScriptBuffers>(gScriptBuffers);
    copy.lineMarkers.assign(gLineMarkers, gLineMarkers + gLineMarkerCount);
    copy.briefings = gBriefings;
    return copy;
}

void RestoreCompiledStream(const CompiledStreamCopy& copy)
{
    // A copy without buffers leaves the token and data buffers as they are, while the markers and
    // briefings are still replaced.
    if (copy.buffers)
        gScriptBuffers = *copy.buffers;
    // The count is clamped to the table's size, and entries past it are zeroed as a roll-back
    // zeroes them.
    gLineMarkerCount = static_cast<uint32_t>(std::min<std::size_t>(copy.lineMarkers.size(), std::size(gLineMarkers)));
    std::copy_n(copy.lineMarkers.begin(), gLineMarkerCount, gLineMarkers);
    std::fill(gLineMarkers + gLineMarkerCount, std::end(gLineMarkers), 0u);
    gBriefings = copy.briefings;
}

uint32_t ScriptMarkPosition()
{
    // The token position at which anything compiled after the last mark begins.
    return gMark.tokenCursor;
}

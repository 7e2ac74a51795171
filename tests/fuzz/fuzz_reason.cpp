// The starter's failure reason: what the system's text holds in the way of
// inserts, and the text with them taken out, agree with a model that cuts the
// text into escapes, inserts and plain units; what is left holds no insert at
// all (no literal %1 is ever shown). The program name a reason's %1 is filled
// with agrees with a model of the process start's rule, in a field of a size
// the input picks, and so are a command's test for a program and an error's
// number in decimal.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "launch.h"

struct Piece {
    enum Kind { PLAIN, ESCAPE, INSERT } kind;
    std::u16string text;
    bool barePercentOne = false;  // "%1" with no second digit and no !format!
};

static bool IsDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

static std::vector<Piece> Pieces(const std::u16string& text)
{
    std::vector<Piece> pieces;
    for (size_t at = 0; at < text.size();) {
        char16_t next = at + 1 < text.size() ? text[at + 1] : 0;
        if (text[at] == u'%' && next == u'%') {
            pieces.push_back({Piece::ESCAPE, text.substr(at, 2)});
            at += 2;
        } else if (text[at] == u'%' && next >= u'1' && next <= u'9') {
            size_t end = at + 2 < text.size() && IsDigit(text[at + 2]) ? at + 3 : at + 2;
            size_t close = end < text.size() && text[end] == u'!' ? text.find(u'!', end + 1) : std::u16string::npos;
            if (close != std::u16string::npos)
                end = close + 1;
            pieces.push_back({Piece::INSERT, text.substr(at, end - at), end - at == 2 && next == u'1'});
            at = end;
        } else {
            pieces.push_back({Piece::PLAIN, text.substr(at, 1)});
            ++at;
        }
    }
    return pieces;
}

static std::u16string Name(const std::u16string& command)
{
    size_t start = 0;
    while (start < command.size() && command[start] <= 0x20)
        ++start;
    if (start < command.size() && command[start] == u'"') {
        size_t close = command.find(u'"', start + 1);
        return command.substr(start + 1, close == std::u16string::npos ? std::u16string::npos : close - start - 1);
    }
    size_t end = start;
    while (end < command.size() && command[end] > 0x20)
        ++end;
    return command.substr(start, end - start);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t capacity = data[0];
    std::vector<FuzzText> texts = MakeTexts(data + 1, size - 1, 2);
    const FuzzText &reason = texts[0], &command = texts[1];

    std::vector<Piece> pieces = Pieces(reason.Text());
    // An insert goes with the blank kept before it, unless that blank follows
    // a lone "%" (the two would join with what follows).
    ReasonInserts expected = REASON_WITHOUT_INSERTS;
    std::vector<Piece> kept;
    for (const Piece& piece : pieces) {
        if (piece.kind != Piece::INSERT) {
            kept.push_back(piece);
            continue;
        }
        if (expected != REASON_WITH_OTHER_INSERTS)
            expected = piece.barePercentOne ? REASON_NAMES_THE_PROGRAM : REASON_WITH_OTHER_INSERTS;
        size_t count = kept.size();
        bool blank = count > 0 && kept[count - 1].text == u" ";
        bool afterLonePercent = count > 1 && kept[count - 2].kind == Piece::PLAIN && kept[count - 2].text == u"%";
        if (blank && !afterLonePercent)
            kept.pop_back();
    }
    std::u16string removed;
    for (const Piece& piece : kept)
        removed += piece.text;
    FUZZ_CHECK(FindReasonInserts(reason.units.get()) == expected);

    // In place, within the text's own terminator.
    RemoveReasonInserts(reason.units.get());
    std::u16string left(reason.units.get());
    FUZZ_CHECK(left == removed);
    FUZZ_CHECK(FindReasonInserts(reason.units.get()) == REASON_WITHOUT_INSERTS);
    RemoveReasonInserts(reason.units.get());
    FUZZ_CHECK(std::u16string(reason.units.get()) == left);

    auto field = MakeField(capacity + 1);
    field[capacity] = 0x7B7B;
    std::u16string name = Name(command.Text());
    bool fits = CopyProgramName(command.units.get(), field.get(), capacity);
    FUZZ_CHECK(field[capacity] == 0x7B7B);
    FUZZ_CHECK(fits == (name.size() < capacity));
    if (capacity > 0)
        FUZZ_CHECK(std::u16string(field.get()) == (fits ? name : u""));

    // A command names a program when it holds more than blanks and controls.
    std::u16string c = command.Text();
    bool names = false;
    for (char16_t unit : c)
        names = names || unit > 0x20;
    FUZZ_CHECK(NamesAProgram(command.units.get()) == names);

    // An error's number in decimal after what the field holds, as "Error N"
    // is written: the number from the command's first two units.
    if (!fits)
        return 0;
    unsigned long number = 0;
    for (size_t i = 0; i < 2 && i < c.size(); ++i)
        number = number << 16 | c[i];
    std::string digits = std::to_string(number);
    std::u16string withNumber = name + std::u16string(digits.begin(), digits.end());
    bool appended = AppendNumber(field.get(), capacity, number);
    FUZZ_CHECK(field[capacity] == 0x7B7B);
    FUZZ_CHECK(appended == (withNumber.size() < capacity));
    FUZZ_CHECK(std::u16string(field.get()) == (appended ? withNumber : name));
    return 0;
}

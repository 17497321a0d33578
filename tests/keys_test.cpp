/* The input decoder fed raw terminal bytes, read by read, as a terminal
 * sends them: DOS key codes out, pointer reports out, and into the driver. */
#include "machine/host/pc.h"
#include "machine/host/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/* A read of the terminal; an empty one stands for the escape wait running
 * out with nothing more come. */
const std::string waitout;

// An extended key takes two numbers in keys, a 0 and then its scan code; Up is 0, 72.
struct decoded {
    std::vector<int> keys;
    std::vector<keys_event> events;
};

/* Feeds the reads in order, decoding after each, and takes every key and
 * report out at the end. */
decoded feed(keys_decoder &d, const std::vector<std::string> &reads)
{
    decoded out;
    for (const std::string &r : reads) {
        // An empty read brings no bytes and only lets the wait run out, which settles an Escape or
        // a half sequence still held.
        if (r.empty()) {
            keysexpire(&d);
            continue;
        }
        EXPECT_EQ(keysput(&d, (const uint8_t *)r.data(), r.size()), r.size());
        keysdecode(&d);
        keys_event e;
        // Reports are taken out after each read, so a long series does not depend on the size of
        // the event queue. Keys stay queued until the end, so the keys of one call must fit their
        // queue together.
        while (keysevent(&d, &e))
            out.events.push_back(e);
    }
    // A negative value means the queue is empty; 0 is a real value, the first half of an extended
    // key, so the test must be >= 0.
    for (int k; (k = keysread(&d)) >= 0;)
        out.keys.push_back(k);
    return out;
}

decoded feed(const std::vector<std::string> &reads)
{
    // A fresh decoder keeps the cases apart. Tests that need held buttons or half sequences to
    // last over several calls pass their own decoder to the other form.
    keys_decoder d;
    keysreset(&d);
    return feed(d, reads);
}

struct keycase {
    const char *name;
    std::vector<std::string> reads;
    std::vector<int> keys;
};

// Split reads show that a sequence may break at any byte, and waitout decides when a lone Escape
// counts. The number after the semicolon is 1 plus the modifier bits: 2 is Shift and gives the
// plain key, while 3 (Alt), 5 (Ctrl) and 6 (Ctrl with Shift) drop it. The trailing plain letter in
// many rows proves that a dropped sequence swallows nothing after its end. The NUL row gives its
// length, since a plain literal would end at the NUL.
const keycase keycases[] = {
    {"printable bytes as they are", {"aZ1 ~"}, {'a', 'Z', '1', ' ', '~'}},
    {"CR and LF are Enter", {"\r\n"}, {13, 13}},
    {"Tab", {"\t"}, {9}},
    {"DEL and BS are Backspace", {"\x7f\b"}, {8, 8}},
    {"Ctrl-C is a key", {"\x03"}, {3}},
    {"NUL is Ctrl-@, never a lone 0", {std::string("\0q", 2)}, {0, 3, 'q'}},
    {"arrows, CSI", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {0, 72, 0, 80, 0, 77, 0, 75}},
    {"arrows, SS3", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {0, 72, 0, 80, 0, 77, 0, 75}},
    {"Home in every form", {"\x1b[H\x1bOH\x1b[1~\x1b[7~"}, {0, 71, 0, 71, 0, 71, 0, 71}},
    {"End in every form", {"\x1b[F\x1bOF\x1b[4~\x1b[8~"}, {0, 79, 0, 79, 0, 79, 0, 79}},
    {"PgUp and PgDn", {"\x1b[5~\x1b[6~"}, {0, 73, 0, 81}},
    {"Insert and Delete", {"\x1b[2~\x1b[3~"}, {0, 82, 0, 83}},
    {"F1 in every form", {"\x1bOP\x1b[11~\x1b[[A"}, {0, 59, 0, 59, 0, 59}},
    {"F2 to F5", {"\x1bOQ\x1bOR\x1b[14~\x1b[15~"}, {0, 60, 0, 61, 0, 62, 0, 63}},
    {"F6 to F10", {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}, {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
    {"Shift gives the plain key", {"\x1b[1;2A\x1b[3;2~\x1bO2P"}, {0, 72, 0, 83, 0, 59}},
    {"Ctrl and Alt keys are dropped", {"\x1b[1;5A\x1b[3;3~\x1b[1;6D", "x"}, {'x'}},
    {"unknown sequences are dropped whole", {"\x1b[99~\x1b[Z\x1b[E\x1bOx", "k"}, {'k'}},
    {"the terminal's status answer is no key", {"\x1b[0n", "j"}, {'j'}},
    {"lone Escape after the wait", {"\x1b", waitout}, {27}},
    {"no Escape before the wait", {"\x1b"}, {}},
    {"Escape, then a sequence", {"\x1b", waitout, "\x1b[B"}, {27, 0, 80}},
    {"Escape and a sequence in one read", {"\x1b\x1b[A"}, {27, 0, 72}},
    {"Alt with a letter is dropped", {"\x1bxq"}, {'q'}},
    {"Alt with a letter split across reads", {"\x1b", "x", "q"}, {'q'}},
    {"paste markers are dropped, the text between is keys",
     {"\x1b[200~hi\r\x1b[201~z"}, {'h', 'i', 13, 'z'}},
    {"a lone paste start holds back no key", {"\x1b[200~", "\x1b", waitout, "\x03"}, {27, 3}},
    {"CSI split across reads", {"\x1b[", "1", "1~"}, {0, 59}},
    {"SS3 split across reads", {"\x1b", "O", "P"}, {0, 59}},
    {"an unfinished sequence is dropped at the wait", {"\x1b[1;", waitout, "a"}, {'a'}},
    {"an overlong sequence is dropped to its end",
     {"\x1b[" + std::string(60, '1') + "A", "b"}, {'b'}},
    {"an overlong sequence over reads",
     {"\x1b[" + std::string(40, ';'), std::string(40, '2'), "~c"}, {'c'}},
    {"a sequence broken by a control byte", {"\x1b[1\r"}, {13}},
    {"pointer reports are no keys", {"\x1b[<0;5;5M\x1b[<0;5;5m\x1b[M #$"}, {}},
};

// GoogleTest finds this through the argument's namespace, so it must stay beside keycase; a
// failure then shows the name instead of raw bytes.
void PrintTo(const keycase &c, std::ostream *os)
{
    *os << c.name;
}

class keystable : public ::testing::TestWithParam<keycase> {};

TEST_P(keystable, decodes)
{
    // Only keys are compared, which is how the row of pointer reports proves that they leave none
    // behind.
    EXPECT_EQ(feed(GetParam().reads).keys, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(keys, keystable, ::testing::ValuesIn(keycases),
                         [](const ::testing::TestParamInfo<keycase> &i) {
                             // GoogleTest wants unique names of letters, digits and underscores:
                             // "Ctrl-C is a key" becomes Ctrl_C_is_a_key. Two names that differ
                             // only in punctuation would collide.
                             std::string n;
                             // The cast is needed because isalnum is undefined for a negative
                             // char.
                             for (const char *p = i.param.name; *p; p++)
                                 n += isalnum((unsigned char)*p) ? *p : '_';
                             return n;
                         });

struct mousecase {
    const char *name;
    std::vector<std::string> reads;
    std::vector<std::vector<int>> events;   /* column, row, DOS buttons */
};

// In the first number the low two bits are the button (0 left, 1 middle, 2 right, 3 none), 4, 8
// and 16 are modifiers, 32 is motion and 64 the wheel: 35 is motion with no button, 10 is the
// right button with a modifier. A final M presses and m releases. Buttons add up, so left, then
// right, then left released gives 1, 3, 2. The X10 form adds 32 to each value: in "M #$" the blank
// is button 0, # is column 3 and $ is row 4, hence 2, 3 and 1.
const mousecase mousecases[] = {
    {"left press, 1-based to 0-based", {"\x1b[<0;10;5M"}, {{9, 4, 1}}},
    {"left press and release", {"\x1b[<0;10;5M\x1b[<0;10;5m"}, {{9, 4, 1}, {9, 4, 0}}},
    {"right is bit 1", {"\x1b[<2;1;1M"}, {{0, 0, 2}}},
    {"middle is bit 2", {"\x1b[<1;1;1M"}, {{0, 0, 4}}},
    {"motion without buttons", {"\x1b[<35;3;4M"}, {{2, 3, 0}}},
    {"motion with the left held", {"\x1b[<32;3;4M"}, {{2, 3, 1}}},
    {"motion with the right held", {"\x1b[<34;3;4M"}, {{2, 3, 2}}},
    {"motion without buttons ends a lost release", {"\x1b[<2;1;1M\x1b[<35;2;1M"},
     {{0, 0, 2}, {1, 0, 0}}},
    {"two buttons held, one let go",
     {"\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<0;1;1m"}, {{0, 0, 1}, {0, 0, 3}, {0, 0, 2}}},
    {"wheel is never a press", {"\x1b[<64;5;5M\x1b[<65;5;5M\x1b[<66;5;5M"}, {}},
    {"wheel leaves the held button alone",
     {"\x1b[<2;5;5M\x1b[<65;5;5M\x1b[<34;6;5M"}, {{4, 4, 2}, {5, 4, 2}}},
    {"modifier bits do not change the button", {"\x1b[<16;2;2M\x1b[<4;2;2m\x1b[<10;2;2M"},
     {{1, 1, 1}, {1, 1, 0}, {1, 1, 2}}},
    {"far cells", {"\x1b[<35;300;100M"}, {{299, 99, 0}}},
    {"a report split across reads", {"\x1b[<2;", "7;8", "M"}, {{6, 7, 2}}},
    {"X10 reports", {"\x1b[M #$", "\x1b[M##$"}, {{2, 3, 1}, {2, 3, 0}}},
    {"a broken report is dropped", {"\x1b[<0;5M\x1b[<0;1;2;3M\x1b[<35;2;2M"}, {{1, 1, 0}}},
};

void PrintTo(const mousecase &c, std::ostream *os)
{
    *os << c.name;
}

class mousetable : public ::testing::TestWithParam<mousecase> {};

TEST_P(mousetable, decodes)
{
    std::vector<std::vector<int>> got;
    // The loop binds to a member of the returned value, which keeps the whole value alive until
    // the loop ends.
    for (const keys_event &e : feed(GetParam().reads).events)
        got.push_back({e.column, e.row, e.buttons});
    EXPECT_EQ(got, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(mouse, mousetable, ::testing::ValuesIn(mousecases),
                         [](const ::testing::TestParamInfo<mousecase> &i) {
                             std::string n;
                             for (const char *p = i.param.name; *p; p++)
                                 n += isalnum((unsigned char)*p) ? *p : '_';
                             return n;
                         });

TEST(keysqueue, keysbeyondthequeuewaitintheinput)
{
    keys_decoder d;
    keysreset(&d);
    std::string typed;
    for (int i = 0; i < 200; i++)
        typed += (char)('a' + i % 26);
    ASSERT_EQ(keysput(&d, (const uint8_t *)typed.data(), typed.size()), typed.size());
    std::string got;
    // The bound on rounds makes a decoder that stops giving keys fail the comparison below instead
    // of hanging the test.
    for (int rounds = 0; rounds < 10 && got.size() < typed.size(); rounds++) {
        keysdecode(&d);
        for (int k; (k = keysread(&d)) >= 0;)
            got += (char)k;
    }
    EXPECT_EQ(got, typed);
}

TEST(keysqueue, anextendedkeyisneversplitbyafullqueue)
{
    keys_decoder d;
    keysreset(&d);
    // One place is left free in the queue, but the arrow needs two, so the first decode must leave
    // the whole sequence in the input.
    std::string typed(keysqueuesize - 1, 'x');
    typed += "\x1b[A";
    keysput(&d, (const uint8_t *)typed.data(), typed.size());
    keysdecode(&d);
    std::vector<int> got;
    for (int k; (k = keysread(&d)) >= 0;)
        got.push_back(k);
    // The queue is empty now, so this second decode has room for both halves of the arrow.
    keysdecode(&d);
    for (int k; (k = keysread(&d)) >= 0;)
        got.push_back(k);
    // The three bytes of the arrow become two values; the other characters give one each.
    ASSERT_EQ(got.size(), typed.size() - 3 + 2);
    EXPECT_EQ(got[got.size() - 2], 0);
    EXPECT_EQ(got.back(), 72);
}

TEST(keysqueue, reportsbeyondtheeventqueuewaitintheinput)
{
    keys_decoder d;
    keysreset(&d);
    std::string reports;
    for (int i = 1; i <= 20; i++)
        reports += "\x1b[<35;" + std::to_string(i) + ";1M";
    ASSERT_EQ(keysput(&d, (const uint8_t *)reports.data(), reports.size()), reports.size());
    std::vector<int> columns;
    // Five rounds for 20 reports means that each decode must yield four on average.
    for (int rounds = 0; rounds < 5; rounds++) {
        keysdecode(&d);
        keys_event e;
        while (keysevent(&d, &e))
            columns.push_back(e.column);
    }
    // This must stop the test on a wrong count, since the loop below indexes 20 elements.
    ASSERT_EQ(columns.size(), 20u);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(columns[i], i);
}

TEST(keysqueue, inputtakesnomorethanitholds)
{
    keys_decoder d;
    keysreset(&d);
    std::string lots(keysinputsize + 40, 'a');
    EXPECT_EQ(keysput(&d, (const uint8_t *)lots.data(), lots.size()), (size_t)keysinputsize);
    // Nothing was decoded in between, so the input is still full and takes not even one byte.
    EXPECT_EQ(keysput(&d, (const uint8_t *)"b", 1), 0u);
}

TEST(keysstatus, answersarecounted)
{
    keys_decoder d;
    keysreset(&d);
    // The first answer is split between two reads and still counts once; the pointer report before
    // it does not count.
    feed(d, {"\x1b[<35;1;1M\x1b[0", "n", "\x1b[0n"});
    EXPECT_EQ(d.answers, 2u);
}

/* The decoder's reports handed to the real driver, as the terminal does. */
TEST(keysdriver, reportsreachthedriverasdosbuttons)
{
    // The driver's state outlives a test, so both switches are turned off again at the end.
    mousedriverattach(1);
    mousedriverreporting(1);
    regs r = {};
    int86(0x33, &r);                         /* reset: counters clear */
    keys_decoder d;
    keysreset(&d);
    // The wheel report follows the right press and must add no event, or the driver would see
    // another button state.
    decoded out = feed(d, {"\x1b[<35;11;6M\x1b[<2;11;6M\x1b[<65;11;6M"});
    for (const keys_event &e : out.events)
        mousedriverevent(e.column, e.row, e.buttons);
    r = {};
    // Function 3 returns the buttons in BX and the position in CX and DX, in units of 8 to a cell:
    // column 11 is 10 from zero, so 80.
    r.ax = 3;
    int86(0x33, &r);
    EXPECT_EQ(r.bx, 2) << "right button held, the wheel pressed nothing";
    EXPECT_EQ(r.cx, 10 * 8);
    EXPECT_EQ(r.dx, 5 * 8);

    // The same decoder is used again because it remembers that the right button is held; this
    // release brings the buttons to 0.
    out = feed(d, {"\x1b[<2;11;6m"});
    for (const keys_event &e : out.events)
        mousedriverevent(e.column, e.row, e.buttons);
    EXPECT_EQ(mousedriverbuttons(), 0);
    r = {};
    r.ax = 5;                                /* presses of button 1, the right */
    r.bx = 1;
    // Function 5 takes the button number in BX and returns its count of presses there, so BX must
    // be set anew for each call.
    int86(0x33, &r);
    EXPECT_EQ(r.bx, 1);
    r = {};
    // The cleared registers leave BX at 0, which asks for the left button.
    r.ax = 5;                                /* and none of the left */
    int86(0x33, &r);
    EXPECT_EQ(r.bx, 0);
    mousedriverreporting(0);
    mousedriverattach(0);
}

} // namespace

/* The host's command processor over real drives and a real /bin/sh: what a
 * DOS line becomes, what the shell is handed, and what "type" shows. */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "machine/host/command.h"
#include "machine/host/pc.h"
#include "tests/support/screen.h"
#include "tests/support/support.h"

namespace {

/* A DOS line written with its span in brackets: "sh [c:\A.TXT] x". */
struct markedline {
    std::string line;
    int spanoff = 0, spanlen = 0;
};

markedline unmark(const std::string &marked)
{
    markedline m;
    size_t open = marked.find('['), close = marked.find(']');
    if (open == std::string::npos) {
        m.line = marked;
        return m;
    }
    m.line = marked.substr(0, open) + marked.substr(open + 1, close - open - 1) +
             marked.substr(close + 1);
    m.spanoff = (int)open;
    m.spanlen = (int)(close - open - 1);
    return m;
}

/* Every "@" of s replaced by root. */
std::string withroot(std::string s, const std::string &root)
{
    for (size_t at; (at = s.find('@')) != std::string::npos;)
        s.replace(at, 1, root);
    return s;
}

/* Drive C: a scratch directory, E: a directory whose host name needs
 * quoting; the working directory is C:'s root. */
class command : public ::testing::Test {
protected:
    scratchdir c;
    std::string e;

    void SetUp() override
    {
        unsetenv("COMSPEC");
        c.write("GAMES/GAME.EXE", "game");
        c.write("GAMES/MY GAME.EXE", "");
        c.write("TOOLS/VIEW.SH", "");
        c.write("X", "");
        e = c.host("it's $(e) dir");
        c.write("it's $(e) dir/REC.SH", "printf '%s\\n' \"$#\" \"$@\" > \"$0.out\"\n");
        mapdrives("c=" + c.path + ";e=" + e, c.path);
    }

    void TearDown() override { unsetenv("COMSPEC"); }

    /* Runs a marked line through dosrun. */
    int run(const std::string &marked)
    {
        markedline m = unmark(marked);
        return dosrun(m.line.c_str(), m.spanoff, m.spanlen);
    }

    /* The arguments the recording script was given, one a line after
     * their count. */
    std::string recorded() { return c.read("it's $(e) dir/REC.SH.out"); }
};

struct translation {
    const char *line;            /* span in brackets */
    int kind;
    const char *out;             /* "@" for C:'s host directory */
};

const translation translations[] = {
    {"[c:\\GAMES\\GAME.EXE]", commandshell, "'@/GAMES/GAME.EXE'"},
    {"sh c:\\TOOLS\\VIEW.SH [c:\\GAMES\\GAME.EXE] -x", commandshell,
     "sh '@/TOOLS/VIEW.SH' '@/GAMES/GAME.EXE' -x"},
    {"SH C:\\TOOLS\\VIEW.SH [c:\\GAMES\\GAME.EXE]", commandshell,
     "SH '@/TOOLS/VIEW.SH' '@/GAMES/GAME.EXE'"},
    /* a drive nobody mapped is left to the shell, but a span is quoted */
    {"view q:\\X.TXT [c:\\GAMES\\GAME.EXE]", commandshell, "view q:\\X.TXT '@/GAMES/GAME.EXE'"},
    /* the file of the span must be there, on a drive that is mapped */
    {"view [q:\\NO\\X.TXT]", commandgone, "view "},
    {"view [c:\\GAMES\\GONE.EXE] -x", commandgone, "view  -x"},
    /* a file the template names may be one the command makes */
    {"x [c:\\GAMES\\GAME.EXE] > c:\\GAMES\\NEW.TXT", commandshell,
     "x '@/GAMES/GAME.EXE' > '@/GAMES/NEW.TXT'"},
    /* only words that start with the drive; redirections end a word */
    {"x-c:\\GAMES\\GAME.EXE", commandshell, "x-c:\\GAMES\\GAME.EXE"},
    {"x [c:\\GAMES\\GAME.EXE]>c:\\GAMES\\GAME.EXE|more", commandshell,
     "x '@/GAMES/GAME.EXE'>'@/GAMES/GAME.EXE'|more"},
    /* type with more than one file name goes to the shell as cat */
    {"type [c:\\GAMES\\GAME.EXE] | more", commandshell, "cat -- '@/GAMES/GAME.EXE' | more"},
    {"type c:\\GAMES\\GAME.EXE c:\\TOOLS\\VIEW.SH", commandshell,
     "cat -- '@/GAMES/GAME.EXE' '@/TOOLS/VIEW.SH'"},
    {"type [c:\\GAMES\\GAME.EXE]>OUT", commandshell, "cat -- '@/GAMES/GAME.EXE'>OUT"},
    {"type", commandshell, "cat --"},
    {"type[c:\\GAMES\\GAME.EXE]", commandshell, "type'@/GAMES/GAME.EXE'"},
    {"typewriter [c:\\GAMES\\GAME.EXE]", commandshell, "typewriter '@/GAMES/GAME.EXE'"},
    /* type and one name is shown by the host */
    {"type [c:\\GAMES\\GAME.EXE]", commandshow, "@/GAMES/GAME.EXE"},
    {"  TYPE   c:\\GAMES\\GAME.EXE  ", commandshow, "@/GAMES/GAME.EXE"},
    {"type [c:\\GAMES\\MY GAME.EXE]", commandshow, "@/GAMES/MY GAME.EXE"},
    {"type [q:\\X.TXT]", commandshow, ""},
};

TEST_F(command, TranslatesDosLinesIntoShellLines)
{
    for (const translation &t : translations) {
        markedline m = unmark(t.line);
        char out[commandshellsize];
        int kind = commandtranslate(m.line.c_str(), m.spanoff, m.spanlen, out, sizeof out);
        EXPECT_EQ(kind, t.kind) << t.line;
        EXPECT_EQ(std::string(out), withroot(t.out, c.path)) << t.line;
    }
}

/* Names inside the template's own quotes: the quote is closed around the
 * single-quoted host path and opened again. "%" stands for E:'s REC.SH
 * quoted as one word, "#" for the same inside backquotes. */
const translation quotedtranslations[] = {
    {"echo \"[c:\\X]\"", commandshell, "echo \"\"'@/X'\"\""},
    {"echo '[c:\\X]'", commandshell, "echo '''@/X'''"},
    {"echo \"a '[c:\\X]' b\"", commandshell, "echo \"a '\"'@/X'\"' b\""},
    {"echo 'a \"[c:\\X]\" b'", commandshell, "echo 'a \"''@/X''\" b'"},
    {"echo \\\"[c:\\X]\\\"", commandshell, "echo \\\"'@/X'\\\""},
    {"echo \"\\\"[c:\\X]\\\"\"", commandshell, "echo \"\\\"\"'@/X'\"\\\"\""},
    {"echo \"$[c:\\X]\"", commandshell, "echo \"$\"'@/X'\"\""},
    {"echo 'it'\\''s [c:\\X]'", commandshell, "echo 'it'\\''s ''@/X'''"},
    /* substitutions start a new level of quoting */
    {"echo \"$(basename [c:\\X])\"", commandshell, "echo \"$(basename '@/X')\""},
    {"echo \"$(basename \"[c:\\X]\")\"", commandshell, "echo \"$(basename \"\"'@/X'\"\")\""},
    {"echo \"$(echo $((1)) '[c:\\X]')\"", commandshell, "echo \"$(echo $((1)) '''@/X''')\""},
    {"echo \"$(echo) [c:\\X]\"", commandshell, "echo \"$(echo) \"'@/X'\"\""},
    {"echo `basename e:\\REC.SH`", commandshell, "echo `basename #`"},
    {"echo \"`echo \"e:\\REC.SH\"`\"", commandshell, "echo \"`echo \"\"#\"\"`\""},
    {"echo `echo x` '[c:\\X]'", commandshell, "echo `echo x` '''@/X'''"},
    /* mapped drive words inside quotes, never in the middle of a word */
    {"echo \"e:\\REC.SH\"", commandshell, "echo \"\"%\"\""},
    {"echo \"see e:\\REC.SH now\"", commandshell, "echo \"see \"%\" now\""},
    {"echo 'e:\\REC.SH'", commandshell, "echo ''%''"},
    {"echo \"'e:\\REC.SH'\"", commandshell, "echo \"'e:\\REC.SH'\""},
    {"echo x\"e:\\REC.SH\"", commandshell, "echo x\"e:\\REC.SH\""},
    {"echo $(cat e:\\REC.SH)", commandshell, "echo $(cat %)"},
    {"echo $(e:\\REC.SH)", commandshell, "echo $(%)"},
    /* where the shells could read the quoting differently, nothing runs */
    {"echo \\[c:\\X]", commandrefused, ""},
    {"echo $[c:\\X]", commandrefused, ""},
    {"echo $'\\'[c:\\X]'", commandrefused, ""},
    {"echo `echo \\`echo [c:\\X]\\``", commandrefused, ""},
    {"echo \"`echo \\\"[c:\\X]\\\"`\"", commandrefused, ""},
    {"echo `echo \\\\'[c:\\X]'`", commandrefused, ""},
    {"echo `printf 'a\\n' [c:\\X]`", commandshell, "echo `printf 'a\\n' '@/X'`"},
};

TEST_F(command, ClosesTheTemplatesQuotesAroundEachName)
{
    std::string word = "'" + c.path + "/it'\\''s $(e) dir/REC.SH'";
    std::string inbackquotes = "'" + c.path + "/it'\\\\''s \\$(e) dir/REC.SH'";
    for (const translation &t : quotedtranslations) {
        markedline m = unmark(t.line);
        char out[commandshellsize];
        int kind = commandtranslate(m.line.c_str(), m.spanoff, m.spanlen, out, sizeof out);
        EXPECT_EQ(kind, t.kind) << t.line;
        if (kind != commandshell)
            continue;
        std::string want = withroot(t.out, c.path);
        for (size_t at; (at = want.find('%')) != std::string::npos;)
            want.replace(at, 1, word);
        for (size_t at; (at = want.find('#')) != std::string::npos;)
            want.replace(at, 1, inbackquotes);
        EXPECT_EQ(std::string(out), want) << t.line;
    }
}

/* Host names that are shell syntax of every kind; each runs a marker
 * command if the shell ever reads it as code. */
const std::string hostilenames[] = {
    "semi;touch PWNED1",
    "$(touch PWNED2)",
    "`touch PWNED3`",
    "it's \"both\"",
    "'$(touch PWNED4)'",
    "\"$(touch PWNED5)\"",
    "back\\slash\\",
    "new\nline$(touch PWNED6)",
    "  blanks\tand tab  ",
    "-n",
    "-rf x",
    "*",
    "?",
    "[a-z]*",
    "\x1b[31mred\x1b]0;title\a",
    "a\\nb\\tc\\x41",
    "\xff\xfe\xc3(",
    "}$(touch PWNED7){",
    "))$(touch PWNED8)((",
    "${IFS}$((1))$HOME",
    "'\"'\"`\\",
    std::string(240, 'x') + "$(touch PWNED9)",
};

/* A template around the name: "REC" stands for e:\REC.SH (a drive word
 * whose host path is shell syntax too), "NAME" for where runentry put the
 * name; args is what REC.SH must be given, "NAME" for the host path; none
 * when the line must be refused. */
struct shellcontext {
    const char *line;
    std::vector<std::string> args;
    int runs;
};

const shellcontext shellcontexts[] = {
    {"sh REC NAME", {"NAME"}, 1},
    {"sh REC \"NAME\"", {"NAME"}, 1},
    {"sh REC 'NAME'", {"NAME"}, 1},
    {"sh REC x\"NAME\"y", {"xNAMEy"}, 1},
    {"sh REC \"a  NAME b\"", {"a  NAME b"}, 1},
    {"sh REC 'a \"NAME\" b'", {"a \"NAME\" b"}, 1},
    {"sh REC \"a 'NAME' b\"", {"a 'NAME' b"}, 1},
    {"sh REC \\\"NAME\\\"", {"\"NAME\""}, 1},
    {"sh REC \"\\\"NAME\\\"\"", {"\"NAME\""}, 1},
    {"sh REC \"$NAME\"", {"$NAME"}, 1},
    {"sh REC $x NAME", {"NAME"}, 1},
    {"sh REC NAME\\ x", {"NAME x"}, 1},
    {"sh REC NAME$x#", {"NAME#"}, 1},
    {"sh REC NAME # a comment", {"NAME"}, 1},
    {"sh REC 'it'\\''s' NAME", {"it's", "NAME"}, 1},
    {"sh REC ~NAME", {"~NAME"}, 1},
    {"x=NAME; sh REC \"$x\"", {"NAME"}, 1},
    {"(sh REC NAME)", {"NAME"}, 1},
    {"{ sh REC NAME; }", {"NAME"}, 1},
    {"sh REC NAME | cat", {"NAME"}, 1},
    {": $((1 + (2))); sh REC NAME", {"NAME"}, 1},
    {"sh REC $(echo x) NAME", {"x", "NAME"}, 1},
    {"sh REC \"$(echo \")\")\" NAME", {")", "NAME"}, 1},
    {"echo $(sh REC NAME)", {"NAME"}, 1},
    {"echo \"$(sh REC \"NAME\")\"", {"NAME"}, 1},
    {"echo \"$(sh REC 'NAME' \"x\")\"", {"NAME", "x"}, 1},
    {"echo `sh REC NAME`", {"NAME"}, 1},
    {"echo \"`sh REC \"NAME\"`\"", {"NAME"}, 1},
    {"echo `sh REC 'a NAME'`", {"a NAME"}, 1},
    {"sh REC ${x:-NAME}", {"NAME"}, 1},
    {"sh REC ${x-NAME} ${x:+y}", {"NAME"}, 1},
    {"x=1; sh REC ${x:+\"NAME\"}", {"NAME"}, 1},
    {"sh REC ${x:-a'NAME'}", {"aNAME"}, 1},
    {"echo \"${x:-$(sh REC NAME)}\"", {"NAME"}, 1},
    {"echo ${x:-`sh REC NAME`}", {"NAME"}, 1},
    {"echo \"${x:-`sh REC NAME`}\"", {"NAME"}, 1},
    {"for x in NAME; do sh REC \"$x\"; done", {"NAME"}, 1},
    {"if :; then sh REC NAME; fi", {"NAME"}, 1},
    {"f() { sh REC \"$1\"; }; f NAME", {"NAME"}, 1},
    {"sh REC \"${x:-a}\" ${#x} NAME", {"a", "0", "NAME"}, 1},
    {"sh REC \"${x:-\"NAME\"}\"", {}, 0},
    {"sh REC \"${x:-'NAME'}\"", {}, 0},
    {"sh REC \"${x:-NAME}\"", {}, 0},
    {"sh REC ${NAME}", {}, 0},
    {"sh REC ${x:=NAME}", {}, 0},
    {"sh REC ${x?NAME}", {}, 0},
    {"sh REC ${x#NAME}", {}, 0},
    {"sh REC ${x%%NAME}", {}, 0},
    {"sh REC ${x/a/NAME}", {}, 0},
    {"sh REC ${x/a/b} NAME", {}, 0},
    {"sh REC ${x:-{NAME}}", {}, 0},
    {"sh REC $(( NAME ))", {}, 0},
    {"sh REC $((1 + $(sh REC NAME)))", {}, 0},
    {"sh REC $[NAME]", {}, 0},
    {"sh REC $[1] NAME", {}, 0},
    {"((1)); sh REC NAME", {}, 0},
    {"sh REC \\NAME", {}, 0},
    {"sh REC \"\\NAME\"", {}, 0},
    {"sh REC $NAME", {}, 0},
    {"sh REC $'NAME'", {}, 0},
    {"sh REC $'\\'' NAME", {}, 0},
    {"sh REC # NAME", {}, 0},
    {"sh REC <<NAME", {}, 0},
    {"sh REC <<-'NAME'", {}, 0},
    {"sh REC <<<NAME", {}, 0},
    {"sh REC <<<x NAME", {}, 0},
    {"echo `echo \\`sh REC NAME\\``", {}, 0},
    {"echo $(case x in x) sh REC NAME;; esac)", {}, 0},
    /* bash takes an array's index as arithmetic, whose $( ) runs */
    {"a[NAME]=1; sh REC x", {}, 0},
    {"declare a[NAME]=1; sh REC x", {}, 0},
    {"a=([NAME]=1); sh REC x", {}, 0},
    {"a+=(NAME); sh REC x", {}, 0},
};

/* Standard output into a file for a while, so that what a refusal tells
 * the user can be read back. */
struct capturedoutput {
    std::string path;
    int saved;
    explicit capturedoutput(const std::string &file) : path(file)
    {
        fflush(stdout);
        saved = dup(1);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        close(fd);
    }
    ~capturedoutput()
    {
        dup2(saved, 1);
        close(saved);
    }
    /* What came since the last look. */
    std::string take()
    {
        std::string all;
        FILE *f = fopen(path.c_str(), "rb");
        for (int ch; f && (ch = fgetc(f)) != EOF;)
            all += (char)ch;
        if (f)
            fclose(f);
        if (ftruncate(1, 0) != 0 || lseek(1, 0, SEEK_SET) != 0)
            all += "(output not reset)";
        return all;
    }
};

/* Every template context with every hostile name, through dash and bash:
 * the command is given the exact host path as one argument, or nothing
 * runs and the user is told, and no name ever runs a command. */
TEST_F(command, EachContextGivesTheExactNameOrRunsNothing)
{
    std::vector<std::pair<std::string, std::string>> files;   /* DOS name, host path */
    for (size_t k = 0; k < std::size(hostilenames); k++) {
        std::string dir = "H" + std::to_string(k);
        c.mkdir(dir);
        c.write(dir + "/" + hostilenames[k], "");
        findrec r;
        std::string dos;
        for (int got = dosfindfirst(("c:\\" + dir + "\\*.*").c_str(), &r, 0x01); got == 0;
             got = dosfindnext(&r))
            if (!(r.attr & attrdirectory))
                dos = "c:\\" + dir + "\\" + r.name;
        ASSERT_FALSE(dos.empty()) << hostilenames[k];
        files.push_back({dos, c.host(dir + "/" + hostilenames[k])});
    }
    std::string out = c.host("it's $(e) dir/REC.SH.out");
    struct outcome {
        std::string where, want, recorded, shown;
        int runs, ran, recordedone;
    };
    std::vector<outcome> outcomes;
    {
        /* test failures are reported on standard output too: after this */
        capturedoutput screen(c.host("SCREEN"));
        for (const char *shell : {"", "/bin/bash"}) {
            if (*shell)
                setenv("COMSPEC", shell, 1);
            for (const shellcontext &t : shellcontexts) {
                for (auto &[dos, host] : files) {
                    std::string line = t.line;
                    line.replace(line.find("REC"), 3, "e:\\REC.SH");
                    size_t at = line.find("NAME");
                    line.replace(at, 4, dos);
                    std::string want = std::to_string(t.args.size()) + "\n";
                    for (std::string arg : t.args) {
                        if (arg.find("NAME") != std::string::npos)
                            arg.replace(arg.find("NAME"), 4, host);
                        want += arg + "\n";
                    }
                    unlink(out.c_str());
                    int ran = dosrun(line.c_str(), (int)at, (int)dos.size());
                    outcomes.push_back({std::string(shell) + ": " + line + " | " + host, want,
                                        c.read("it's $(e) dir/REC.SH.out"), screen.take(), t.runs,
                                        ran, access(out.c_str(), F_OK) == 0});
                }
            }
        }
    }
    for (const outcome &o : outcomes) {
        if (o.runs) {
            EXPECT_EQ(o.ran, 0) << o.where;
            EXPECT_EQ(o.recorded, o.want) << o.where;
            EXPECT_EQ(o.shown.find(commandrefusal), std::string::npos) << o.where;
        } else {
            EXPECT_EQ(o.ran, -1) << o.where;
            EXPECT_FALSE(o.recordedone) << o.where;
            EXPECT_EQ(o.shown, std::string(commandrefusal) + "\n") << o.where;
        }
    }
    for (int k = 1; k <= 9; k++)
        EXPECT_NE(access(c.host("PWNED" + std::to_string(k)).c_str(), F_OK), 0) << k;
}

/* The batch maker's lines in temp.sh: each the shell command the launcher
 * would run, "type" as the shell's; a new file becomes a script, an old one
 * (the user's own) is only appended to, even after others wrote to it. */
TEST_F(command, BatchLinesGoToTempShAsTheCommandsThatWouldRun)
{
    std::string rec = "'" + c.path + "/it'\\''s $(e) dir/REC.SH'";
    std::string first = "sh " + rec + " '" + c.host("GAMES/MY GAME.EXE") + "' x\n";
    std::string second = "cat -- '" + c.host("GAMES/GAME.EXE") + "'\n";
    for (std::string before : {std::string(), std::string("echo mine\n")}) {
        unlink(c.host("temp.sh").c_str());
        if (!before.empty())
            c.write("temp.sh", before);
        std::string shown;
        {
            capturedoutput screen(c.host("SCREEN"));
            for (const char *line : {"sh e:\\REC.SH [c:\\GAMES\\MY GAME.EXE] x",
                                     "echo $(( [c:\\GAMES\\GAME.EXE] ))"}) {
                markedline m = unmark(line);
                dosbatchline(m.line.c_str(), m.spanoff, m.spanlen);
            }
            shown = screen.take();
            FILE *other = fopen("temp.sh", "a");
            fputs("echo other\n", other);
            fclose(other);
            for (std::string line : {std::string("type [c:\\GAMES\\GAME.EXE]"),
                                     "[c:\\GAMES\\GAME.EXE] " + std::string(106, 'a')}) {
                markedline m = unmark(line);
                dosbatchline(m.line.c_str(), m.spanoff, m.spanlen);
            }
            shown += screen.take();
        }
        std::string start = before.empty() ? "#!/bin/sh\n" : before;
        EXPECT_EQ(c.read("temp.sh"), start + first + "echo other\n" + second) << before;
        EXPECT_EQ(shown, "Not in temp.sh: the file's name cannot be quoted safely here\n");
        struct stat st;
        ASSERT_EQ(stat(c.host("temp.sh").c_str(), &st), 0);
        EXPECT_EQ((st.st_mode & S_IXUSR) != 0, before.empty()) << before;

        unlink(c.host("it's $(e) dir/REC.SH.out").c_str());
        ASSERT_EQ(run("sh temp.sh > OUT"), 0);
        EXPECT_EQ(recorded(), "2\n" + c.host("GAMES/MY GAME.EXE") + "\nx\n");
        EXPECT_EQ(c.read("OUT"), (before.empty() ? "" : "mine\n") + std::string("other\ngame"));
    }
}

/* A script line is read after the lines before it: one that leaves a quote,
 * a substitution, a here-document or a continued line open would change how
 * the shell reads every later line, so it never goes into temp.sh. */
TEST_F(command, TempShLinesLeaveTheShellAtANewCommand)
{
    c.write("H/$(touch PWNED)", "");
    findrec r;
    ASSERT_EQ(dosfindfirst("c:\\H\\*.*", &r, 0x01), 0);
    std::string hostile = std::string("echo [c:\\H\\") + r.name + "]";
    const char *openers[] = {
        "echo '[c:\\X]", "echo \"[c:\\X]", "echo `echo [c:\\X]", "echo $(echo [c:\\X]",
        "echo ${x-[c:\\X]", "cat <<EOF [c:\\X]", "echo [c:\\X] \\", "echo [c:\\X] $[1]",
        "echo \"[c:\\X]\" '",
    };
    for (const char *opener : openers) {
        unlink(c.host("temp.sh").c_str());
        std::string shown;
        {
            capturedoutput screen(c.host("SCREEN"));
            for (const std::string &line : {std::string(opener), hostile, hostile, hostile}) {
                markedline m = unmark(line);
                dosbatchline(m.line.c_str(), m.spanoff, m.spanlen);
            }
            shown = screen.take();
        }
        EXPECT_EQ(shown, "Not in temp.sh: the file's name cannot be quoted safely here\n")
            << opener;
        std::string echo = "echo '" + c.host("H/$(touch PWNED)") + "'\n";
        EXPECT_EQ(c.read("temp.sh"), "#!/bin/sh\n" + echo + echo + echo) << opener;
        for (const char *shell : {"sh", "bash"}) {
            ASSERT_EQ(run(std::string(shell) + " temp.sh > /dev/null 2>&1"), 0);
            EXPECT_NE(access(c.host("PWNED").c_str(), F_OK), 0) << shell << ": " << opener;
            unlink(c.host("PWNED").c_str());
        }
    }
}

/* A temp.sh that cannot be had or takes no more: the user is told. */
TEST_F(command, ATempShThatCannotBeWrittenIsSaidSo)
{
    for (const char *target : {"", "/dev/full"}) {
        unlink(c.host("temp.sh").c_str());
        if (*target)
            ASSERT_EQ(symlink(target, c.host("temp.sh").c_str()), 0);
        else
            c.mkdir("temp.sh");
        std::string shown;
        {
            capturedoutput screen(c.host("SCREEN"));
            markedline m = unmark("sh [c:\\GAMES\\GAME.EXE]");
            dosbatchline(m.line.c_str(), m.spanoff, m.spanlen);
            shown = screen.take();
        }
        EXPECT_EQ(shown, "Not in temp.sh: it cannot be written\n") << target;
        rmdir(c.host("temp.sh").c_str());
    }
}

/* A drive word in quotes whose host directory is itself shell syntax. */
TEST_F(command, QuotedDriveWordsRunAsTheirHostPath)
{
    for (const char *line : {"sh \"e:\\REC.SH\" a", "sh 'e:\\REC.SH' a",
                             "sh \"$(printf %s e:\\REC.SH)\" a", "sh \"`echo 'e:\\REC.SH'`\" a"}) {
        unlink(c.host("it's $(e) dir/REC.SH.out").c_str());
        ASSERT_EQ(run(line), 0) << line;
        EXPECT_EQ(recorded(), "1\na\n") << line;
    }
}

TEST_F(command, QuotesADriveWhoseHostPathNeedsIt)
{
    char out[commandshellsize];
    ASSERT_EQ(commandtranslate("sh e:\\REC.SH", 0, 0, out, sizeof out), commandshell);
    EXPECT_EQ(std::string(out), "sh '" + c.path + "/it'\\''s $(e) dir/REC.SH'");
}

TEST_F(command, RunsNothingForLongLinesBadSpansOrNoRoom)
{
    struct {
        std::string line;
        int spanoff, spanlen;
        size_t outsize;
        int kind;
    } cases[] = {
        {"echo " + std::string(118, 'a'), 0, 0, commandshellsize, commandshell},
        {"echo " + std::string(119, 'a'), 0, 0, commandshellsize, commandnothing},
        {"echo x", 5, 2, commandshellsize, commandnothing},
        {"echo x", -1, 1, commandshellsize, commandnothing},
        {"echo x", 0, -1, commandshellsize, commandnothing},
        {"echo x", 0, 0, 7, commandshell},
        {"echo x", 0, 0, 6, commandnothing},
    };
    for (auto &t : cases) {
        char out[commandshellsize];
        EXPECT_EQ(commandtranslate(t.line.c_str(), t.spanoff, t.spanlen, out, t.outsize), t.kind)
            << t.line.size() << " " << t.spanoff << " " << t.spanlen << " " << t.outsize;
    }
    EXPECT_EQ(run("touch LONG" + std::string(114, 'a')), -1);
    EXPECT_EQ(run("touch LONG" + std::string(113, 'a')), 0);
    EXPECT_FALSE(access(c.host("LONG" + std::string(114, 'a')).c_str(), F_OK) == 0);
    EXPECT_TRUE(access(c.host("LONG" + std::string(113, 'a')).c_str(), F_OK) == 0);
}

/* Host names that would be shell syntax unquoted reach the command as one
 * argument, their true host path, and run nothing of their own. */
TEST_F(command, HostNamesNeverChangeWhatTheShellRuns)
{
    const char *names[] = {
        "a b.txt", "$(touch x1)", "a;touch x2", "`touch x3`", "it's",
        "say \"hi\"", "'$(touch x4)'", "'; touch x5; '",
    };
    for (const char *name : names) {
        c.write(name, "content");
        ASSERT_EQ(run(std::string("sh e:\\REC.SH [c:\\") + name + "]"), 0) << name;
        EXPECT_EQ(recorded(), "1\n" + c.host(name) + "\n") << name;
    }
    for (const char *marker : {"x1", "x2", "x3", "x4", "x5"})
        EXPECT_NE(access(c.host(marker).c_str(), F_OK), 0) << marker;
}

/* List files name files that may not exist: the name is still one word. */
/* A span that names no host file runs nothing at all: neither the DOS text
 * as a relative name nor anything the text holds. */
TEST_F(command, SpansThatDoNotResolveRunNothing)
{
    const char *spans[] = {"c:\\$(touch y1)", "c:\\NOWHERE\\a;touch y2", "q:\\`touch y3` b"};
    for (const char *span : spans) {
        EXPECT_EQ(run(std::string("sh e:\\REC.SH [") + span + "] end"), -1) << span;
        EXPECT_NE(access((e + "/REC.SH.out").c_str(), F_OK), 0) << span;
    }
    for (const char *marker : {"y1", "y2", "y3"})
        EXPECT_NE(access(c.host(marker).c_str(), F_OK), 0) << marker;
}

TEST_F(command, CopiesAFileThroughItsQuotedName)
{
    c.write("my $(x) 'file'.txt", "the bytes\r\n");
    ASSERT_EQ(run("cp [c:\\my $(x) 'file'.txt] COPY"), 0);
    EXPECT_EQ(c.read("COPY"), "the bytes\r\n");
}

TEST_F(command, ReturnsZeroWhateverTheCommandsExitCode)
{
    EXPECT_EQ(run("exit 7"), 0);
    EXPECT_EQ(run("no-such-command-anywhere 2>/dev/null"), 0);
}

TEST_F(command, UsesComspecOnlyWhenItIsAnAbsoluteExecutable)
{
    c.write("SHELL.SH", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.argv\"\nexec /bin/sh \"$@\"\n");
    chmod(c.host("SHELL.SH").c_str(), 0755);
    c.write("PLAIN.SH", "#!/bin/sh\n");
    std::string shell = c.host("SHELL.SH");
    struct {
        std::string comspec;
        std::string want;
    } cases[] = {
        {"", "/bin/sh"},
        {shell, shell},
        {"SHELL.SH", "/bin/sh"},
        {c.host("PLAIN.SH"), "/bin/sh"},
        {c.host("GAMES"), "/bin/sh"},
        {c.host("NONE"), "/bin/sh"},
        {"C:\\COMMAND.COM", "/bin/sh"},
    };
    for (auto &t : cases) {
        if (t.comspec.empty())
            unsetenv("COMSPEC");
        else
            setenv("COMSPEC", t.comspec.c_str(), 1);
        EXPECT_EQ(std::string(commandprocessor()), t.want) << t.comspec;
    }

    setenv("COMSPEC", shell.c_str(), 1);
    ASSERT_EQ(run("touch [c:\\GAMES\\GAME.EXE] DONE"), 0);
    EXPECT_EQ(c.read("SHELL.SH.argv"), "-c\ntouch '" + c.host("GAMES/GAME.EXE") + "' DONE\n");
    EXPECT_EQ(access(c.host("DONE").c_str(), F_OK), 0);

    setenv("COMSPEC", "C:\\COMMAND.COM", 1);
    ASSERT_EQ(run("touch DONE2"), 0);
    EXPECT_EQ(access(c.host("DONE2").c_str(), F_OK), 0);
}

/* What the signal checks below run; each child process sets it first. */
std::string signalline;
int signalignore;

/* In a child: runs the line with a signal ignored and SIGUSR1 blocked, as
 * a program might have them, and passes the command's outcome on. */
void runwithsignals()
{
    signal(signalignore, SIG_IGN);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, nullptr);
    _exit(dosrun(signalline.c_str(), 0, 0) == 0 ? 0 : 1);
}

/* The command starts with every signal at its default and none blocked,
 * whatever the program ignores or blocks. */
TEST_F(command, CommandGetsDefaultSignals)
{
    struct {
        const char *signal;
        int ignored;
    } cases[] = {{"INT", SIGTERM}, {"QUIT", SIGTERM}, {"TERM", SIGTERM}, {"USR1", SIGHUP}};
    for (auto &t : cases) {
        unlink(c.host("SURVIVED").c_str());
        signalline = std::string("ulimit -c 0; kill -") + t.signal + " $$; : > SURVIVED";
        signalignore = t.ignored;
        EXPECT_EQ(exitstatusof(runwithsignals), 0) << t.signal;
        EXPECT_NE(access(c.host("SURVIVED").c_str(), F_OK), 0) << t.signal;
    }
}

/* In a child: the command interrupts the program; it must live on, and
 * have its own dispositions back afterwards. */
void interruptparent()
{
    struct sigaction mine = {}, after = {};
    mine.sa_handler = SIG_DFL;
    sigaction(SIGINT, &mine, nullptr);
    if (dosrun("kill -INT $PPID; kill -QUIT $PPID", 0, 0) != 0)
        _exit(1);
    sigaction(SIGINT, nullptr, &after);
    _exit(after.sa_handler == SIG_DFL ? 0 : 2);
}

TEST_F(command, ProgramIgnoresInterruptsWhileTheCommandRuns)
{
    EXPECT_EQ(exitstatusof(interruptparent), 0);
}

/* The handler of an ending signal as the terminal has it: the command is
 * told, then the program ends. */
void passonandend(int sig)
{
    jobpasson(sig);
    _exit(0);
}

/* In a child: a command that starts a long sleep of its own and then ends
 * the program with the signal. */
std::string endingsignal;

void endwhilerunning()
{
    struct sigaction act = {};
    act.sa_handler = passonandend;
    sigemptyset(&act.sa_mask);
    sigaction(SIGTERM, &act, nullptr);
    sigaction(SIGHUP, &act, nullptr);
    std::string line = "sleep 30 & echo $! > SLEEPER; kill -" + endingsignal + " $PPID; wait";
    dosrun(line.c_str(), 0, 0);
    _exit(1);
}

/* Whether a process still runs: an ended one may wait as a zombie for a
 * parent that never reaps it. */
bool running(pid_t pid)
{
    FILE *f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return false;
    char state = 0;
    int matched = fscanf(f, "%*d (%*[^)]) %c", &state);
    fclose(f);
    return matched == 1 && state != 'Z';
}

/* A signal that ends the program reaches everything the command started,
 * which has ended before the program ends. */
TEST_F(command, EndingSignalsReachTheCommandsWholeGroup)
{
    for (const char *sig : {"TERM", "HUP"}) {
        unlink(c.host("SLEEPER").c_str());
        endingsignal = sig;
        ASSERT_EQ(exitstatusof(endwhilerunning), 0) << sig;
        pid_t sleeper = (pid_t)atoi(c.read("SLEEPER").c_str());
        ASSERT_GT(sleeper, 0) << sig;
        EXPECT_FALSE(running(sleeper)) << sig;
    }
}

/* "type" with standard output on a file, as on the user's terminal. */
std::string typeline;

void typetofile()
{
    alarm(20);                   /* a type that never returns ends here */
    int fd = open("TYPED", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
    markedline m = unmark(typeline);
    _exit(dosrun(m.line.c_str(), m.spanoff, m.spanlen) == 0 ? 0 : 1);
}

TEST_F(command, TypeShowsTheFileInTheTerminalsCharacters)
{
    struct {
        std::string content, shown;
    } cases[] = {
        {"A\x01\xB0\r\nB\x1B[31m\x1Atail", "A☺░\nB←[31m"},
        {std::string("\x00\xFF\x7F\t\a\b", 6), "  ⌂\t\a\b"},
        {"x\ry\r", "x\ry\r"},
        {std::string(4095, 'a') + "\r\nb", std::string(4095, 'a') + "\nb"},
        {std::string(5000, 'c') + "\x1A" + std::string(5000, 'd'), std::string(5000, 'c')},
        {"", ""},
    };
    for (auto &t : cases) {
        c.write("SHOW.TXT", t.content);
        for (const char *line : {"type [c:\\SHOW.TXT]", "type c:\\show.txt"}) {
            typeline = line;
            ASSERT_EQ(exitstatusof(typetofile), 0) << line;
            EXPECT_EQ(c.read("TYPED"), t.shown) << line;
        }
    }
}

/* What the command processor says, on the user's screen and on the grid,
 * for a file that is not there. A pipe or a device is no file either: one
 * would hold the program, raw terminal and all, until a writer came. */
TEST_F(command, TypeOfAMissingFileSaysFileNotFound)
{
    ASSERT_EQ(mkfifo(c.host("PIPE.TXT").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/null", c.host("DEVICE.TXT").c_str()), 0);
    for (const char *line : {"type [c:\\MISSING.TXT]", "type c:\\NOWHERE\\X.TXT",
                             "type [q:\\X.TXT]", "type c:\\GAMES", "type [c:\\PIPE.TXT]",
                             "type c:\\DEVICE.TXT"}) {
        typeline = line;
        EXPECT_EQ(exitstatusof(typetofile), 0) << line;
        EXPECT_EQ(c.read("TYPED"), std::string(commandnotfound) + "\n") << line;
    }
    adapterpoweron();
    regpack p = {};
    p.ax = 0x1112;
    intr(0x10, &p);
    ASSERT_EQ(run("type [c:\\MISSING.TXT]"), 0);
    EXPECT_EQ(text(1, 1, 15), std::string(commandnotfound) + " ");
    EXPECT_EQ(vga.currow, 1);
    EXPECT_EQ(vga.curcol, 0);
    adapterpoweron();
}

/* A message left open on the terminal, then a command and a type: each
 * starts on a line of its own. */
void messagethencommands()
{
    int fd = open("TYPED", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
    doswrite(1, "waiting", 7);
    dosrun("echo ran", 0, 0);
    doswrite(1, "again", 5);
    markedline m = unmark("type [c:\\SHOW.TXT]");
    dosrun(m.line.c_str(), m.spanoff, m.spanlen);
    _exit(0);
}

TEST_F(command, OutputStartsOnALineOfItsOwn)
{
    c.write("SHOW.TXT", "shown\r\n");
    ASSERT_EQ(exitstatusof(messagethencommands), 0);
    EXPECT_EQ(c.read("TYPED"), "waiting\r\nran\nagain\r\nshown\n");
}

/* On the grid screen the raw bytes go into the adapter by teletype. */
TEST_F(command, TypeOnTheGridScreenGoesIntoTheAdapter)
{
    adapterpoweron();
    regpack p = {};
    p.ax = 0x1112;
    intr(0x10, &p);
    ASSERT_TRUE(adaptergridshown());
    c.write("SHOW.TXT", "A\x01\xB0\r\nBC\x1AZZZ");
    ASSERT_EQ(run("type [c:\\SHOW.TXT]"), 0);
    EXPECT_EQ(text(1, 1, 3), "A\x01\xB0");
    EXPECT_EQ(text(1, 2, 3), "BC ");
    EXPECT_EQ(vga.currow, 1);
    EXPECT_EQ(vga.curcol, 2);
    adapterpoweron();
}

/* Host files end their lines with LF alone: on the grid each line still
 * starts at the first column, and CR LF or a lone CR act as before. */
TEST_F(command, TypeOnTheGridScreenStartsEachLineAtTheLeft)
{
    struct {
        std::string content;
        std::vector<std::string> rows;
    } cases[] = {
        {"one\ntwo\n\nfour\n", {"one", "two", "", "four", ""}},
        {"one\r\ntwo\nthree", {"one", "two", "three"}},
        {"abc\rX\n\rY\r\r\nZ", {"Xbc", "Y", "Z"}},
    };
    for (auto &t : cases) {
        adapterpoweron();
        regpack p = {};
        p.ax = 0x1112;
        intr(0x10, &p);
        ASSERT_TRUE(adaptergridshown());
        c.write("SHOW.TXT", t.content);
        ASSERT_EQ(run("type [c:\\SHOW.TXT]"), 0);
        for (size_t row = 0; row < t.rows.size(); row++)
            EXPECT_EQ(text(1, (int)row + 1, vgacolumns),
                      t.rows[row] + std::string(vgacolumns - t.rows[row].size(), ' '))
                << t.content << " row " << row;
        EXPECT_EQ(vga.currow, (int)t.rows.size() - 1) << t.content;
        EXPECT_EQ(vga.curcol, (int)t.rows.back().size()) << t.content;
    }
    adapterpoweron();
}

} // namespace

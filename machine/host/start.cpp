/* The program's start on the host: the command line Linux users expect, and
 * the configuration file looked for in the user's folder too. */
#include "machine/host/dosfs.h"
#include "machine/host/pc.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <string>

namespace {

/* Where loadconfig's open of the start directory's file lands, and the
 * user's own file that stands in for it while that one is missing. */
std::string startconfigfile;
std::string startconfighome;

/* The usage text, with what a newcomer needs next: where the configuration
 * is looked for, the example to copy and the manual. */
std::string startusage(const program_about *a)
{
    std::string name = a->name, ini = a->configname;
    return "Usage: " + name + " [--help | --version]\n" + a->summary + "\n\n"
           "The configuration is " + ini + " in the directory " + name + " starts in,\n"
           "else $XDG_CONFIG_HOME/" + name + "/" + ini + " (~/.config/" + name + "/" + ini +
           "\nwhen XDG_CONFIG_HOME is unset). Without one, " + name + " ends with status 1.\n"
           "Example configuration: " KORVANE_DOCDIR "/examples/" + ini + "\n"
           "Manual: man " + name + " (" KORVANE_MANDIR "/man1/" + name + ".1)\n";
}

/* The directory the user keeps configurations in: an absolute
 * XDG_CONFIG_HOME, else ~/.config; "" when neither can be named. */
std::string startconfigdir(void)
{
    const char *xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char *home = getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/.config";
    return "";
}

/* Whether anything stands at path: a file the start directory holds, even
 * one that cannot be read, keeps the user's folder out. */
int startexists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

/* No argument starts the program; --help, -h and --version answer and end
 * before the terminal or a drive is touched; anything else is a mistake
 * the usage on stderr explains. */
void startarguments(int argc, char **argv, const program_about *about)
{
    if (argc <= 1)
        return;
    std::string usage = startusage(about);
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        pcwrite(1, usage.data(), usage.size());
        dosexit(0);
    }
    if (argc == 2 && !strcmp(argv[1], "--version")) {
        std::string version = std::string(about->name) + " " KORVANE_VERSION "\n";
        pcwrite(1, version.data(), version.size());
        dosexit(0);
    }
    std::string wrong = std::string(about->name) + ": unknown argument '" + argv[1] + "'\n";
    pcwrite(2, wrong.data(), wrong.size());
    pcwrite(2, usage.data(), usage.size());
    dosexit(2);
}

/* Decided once the drives are mapped: the start directory's file wins, and
 * only when it is missing does the user's folder stand in. */
void startconfig(const program_about *about)
{
    startconfigfile.clear();
    startconfighome.clear();
    dosfs_place p;
    const char *ini = about->configname;
    if (dosfsresolve(ini, strlen(ini), 1, &p) != 0)
        return;
    std::string here = dosfsjoin(p);
    std::string dir = startconfigdir();
    if (dir.empty() || startexists(here))
        return;
    std::string home = dir + "/" + about->name + "/" + ini;
    if (!startexists(home))
        return;
    startconfigfile = here;
    startconfighome = home;
}

/* Checked at each read, so that a file put in the start directory since
 * then is the one read and shown. */
const char *startconfigread(const char *host)
{
    if (!startconfigfile.empty() && startconfigfile == host && !startexists(host))
        return startconfighome.c_str();
    return host;
}

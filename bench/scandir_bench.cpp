/* The scan of one large directory, timed inside this process, beside whole
 * runs of `ls -f` of the same directory: medians of paired runs and their ratio. */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "core/browser.h"
#include "machine/console.h"
#include "machine/host/pc.h"
#include "tests/support/support.h"

extern char **environ;

namespace {

typedef std::chrono::steady_clock benchclock;

/* Milliseconds from start to now. */
double since(benchclock::time_point start)
{
    return std::chrono::duration<double, std::milli>(benchclock::now() - start).count();
}

/* Moves the directory's time to a new moment an hour or more back, so that
 * the next scan reads it from the host again instead of from what was read
 * before. A real change made just before the scan would be too recent for
 * its listing to be trusted, and the scan would read the directory twice. */
void touchdir(const std::string &dir)
{
    static int moves;
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600 + ++moves;
    times[1] = times[0];
    if (utimensat(AT_FDCWD, dir.c_str(), times, 0) != 0) {
        perror(dir.c_str());
        exit(1);
    }
}

/* One scan of the directory, with the listing read afresh. */
double timescan(const std::string &dir)
{
    touchdir(dir);
    state.driveletter = 'c';
    benchclock::time_point start = benchclock::now();
    scandir();
    return since(start);
}

/* One `ls -f` of the directory, process start included, output discarded. */
double timels(const std::string &dir)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char *argv[] = {"ls", "-f", dir.c_str(), nullptr};
    benchclock::time_point start = benchclock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "ls", &actions, nullptr, (char **)argv, environ) != 0) {
        perror("ls");
        exit(1);
    }
    int status;
    waitpid(pid, &status, 0);
    double ms = since(start);
    posix_spawn_file_actions_destroy(&actions);
    return ms;
}

/* readdir and one fstatat of every entry on this thread: the least a scan
 * can take while it returns every entry with its size and time. */
double timestatall(const std::string &dir)
{
    benchclock::time_point start = benchclock::now();
    DIR *d = opendir(dir.c_str());
    if (!d) {
        perror(dir.c_str());
        exit(1);
    }
    std::vector<std::string> names;
    while (dirent *de = readdir(d))
        names.push_back(de->d_name);
    struct stat st;
    for (const std::string &n : names)
        fstatat(dirfd(d), n.c_str(), &st, 0);
    closedir(d);
    return since(start);
}

/* The middle value, or the mean of the two middle ones: one slow run from
 * a busy machine does not move it. */
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: scandir_bench DIR [REPS]  (REPS 0: one scan, nothing else)\n");
        return 2;
    }
    char *real = realpath(argv[1], nullptr);
    if (!real) {
        perror(argv[1]);
        return 2;
    }
    std::string dir = real;
    free(real);
    int reps = argc > 2 ? atoi(argv[2]) : 5;

    resetstate();
    mapdrives("c=" + dir, dir);
    adapterpoweron();
    conmode(gridmode);           /* the waiting message goes to the screen */
    loadconfig();
    state.curdrive = 3;
    state.driveletter = 'c';
    snprintf(state.path, pathsize, "c:\\");
    if (reps == 0) {             /* one scan: the whole process timed from outside */
        scandir();
        return state.count > 0 ? 0 : 1;
    }

    std::vector<double> scans, lss, stats, ratios;
    for (int i = 0; i < reps; i++) {
        double scan, ls;
        if (i % 2) {
            ls = timels(dir);
            scan = timescan(dir);
        } else {
            scan = timescan(dir);
            ls = timels(dir);
        }
        scans.push_back(scan);
        lss.push_back(ls);
        ratios.push_back(scan / ls);
        stats.push_back(timestatall(dir));
    }
    benchclock::time_point start = benchclock::now();
    scandir();
    double cached = since(start);

    printf("directory      %s\n", dir.c_str());
    printf("patterns       %d, entries listed %d\n", state.patterncount, state.count);
    printf("scandir        %8.2f ms (median of %d, listing read afresh)\n", median(scans), reps);
    printf("scandir again  %8.2f ms (directory unchanged)\n", cached);
    printf("ls -f          %8.2f ms (median of %d, process start included)\n", median(lss), reps);
    printf("stat of all    %8.2f ms (readdir and fstatat of every entry, one thread)\n",
           median(stats));
    cpu_set_t cpus;
    int ncpus = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    printf("cpus           %d (taskset -c 0 or 0,1 to try one or two)\n", ncpus);
    printf("ratio          %8.2f (scandir / ls -f, median of the pairs' ratios)\n",
           median(ratios));
    return 0;
}

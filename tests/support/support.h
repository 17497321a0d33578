/* What unit tests share: fresh browser state, scratch directories mapped as
 * drives, and a record of the commands the core delivered. */
#ifndef TESTS_SUPPORT_H
#define TESTS_SUPPORT_H

#include <string>
#include <vector>

/* Puts the browser state back to its load values. */
void resetstate();

/* A temporary host directory, removed with everything in it at the end. */
struct scratchdir {
    std::string path;
    scratchdir();
    ~scratchdir();
    scratchdir(const scratchdir &) = delete;
    scratchdir &operator=(const scratchdir &) = delete;
    std::string host(const std::string &rel) const;   /* path + "/" + rel */
    void write(const std::string &rel, const std::string &content) const;
    void mkdir(const std::string &rel) const;
    std::string read(const std::string &rel) const;   /* "" when missing */
};

/* Maps drives as DOSDRIVES gives them (empty: unset) and starts the file
 * services with cwd as the working directory. */
void mapdrives(const std::string &dosdrives, const std::string &cwd);

/* Every call of deliver(): the line, the span holding the full name, and
 * the DOS drive current while it was handed on. */
struct delivery {
    std::string line;
    int spanoff, spanlen;
    int drive;
};
extern std::vector<delivery> deliveries;

/* Everything a descriptor gives until its end, as a pipe's far side. */
std::string readall(int fd);

/* Runs f in a child process and returns its exit status, or -1 if it did
 * not exit normally; for the paths that end the program. The child's
 * standard output goes into out (or nowhere). */
int exitstatusof(void (*f)(), std::string *out = nullptr);

#endif

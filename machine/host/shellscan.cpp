/* The reader of shell text under the command processor: quotes, expansions,
 * comments, here-documents; where dash and bash could part, the rest is unsure. */
#include "machine/host/shellscan.h"

#include <string.h>

namespace {

/* The byte at i, or 0 at the limit and beyond, where nothing is known yet. */
char shellat(const char *line, int i, int limit)
{
    return i < limit ? line[i] : 0;
}

/* The level the next byte is read in. */
shell_level *shelltop(shell_scan *s)
{
    return &s->levels[s->depth - 1];
}

/* Opens a level; one too deep to follow makes the rest unsure. */
void shellpush(shell_scan *s, uint8_t kind)
{
    if (s->depth == shelldepthmax) {
        s->unsure = 1;
        return;
    }
    s->levels[s->depth++] = {kind, 1, 0};
    s->backs += kind == shellback;
}

/* Closes the innermost level; the line's own level stays. */
void shellpop(shell_scan *s)
{
    if (s->depth > 1)
        s->backs -= s->levels[--s->depth].kind == shellback;
}

/* Bytes that end a word of commands. */
int shellbreak(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '&' || c == '|' ||
           c == '<' || c == '>' || c == '(' || c == ')';
}

/* Whether c may stand in a variable's name (first: as its first byte). */
int shellnamebyte(char c, int first)
{
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (!first && c >= '0' && c <= '9');
}

/* The end of the parameter's name that starts at k: a name, a number or
 * one special parameter; k itself when there is none. */
int shellnameend(const char *line, int k, int limit)
{
    char c = shellat(line, k, limit);
    if (shellnamebyte(c, 1)) {
        while (shellnamebyte(shellat(line, k, limit), 0))
            k++;
        return k;
    }
    if (c >= '0' && c <= '9') {
        while (shellat(line, k, limit) >= '0' && shellat(line, k, limit) <= '9')
            k++;
        return k;
    }
    return c && strchr("@*#?-$!", c) ? k + 1 : k;
}

/* "${" at i: the forms both shells know alike are ${name}, ${#name}, and
 * a name with one of - = ? + (after an optional :) or % %% # ## and a
 * word; the word's level is opened. Any other form is unsure. */
int shellparameter(shell_scan *s, const char *line, int i, int limit)
{
    int k = i + 2, length = 0;
    char after = shellat(line, k + 1, limit);
    if (shellat(line, k, limit) == '#' && after != '}' && !(after && strchr("-=?+:%#", after))) {
        length = 1;
        k++;
    }
    int e = shellnameend(line, k, limit);
    if (e == k) {
        s->unsure = 1;
        return k - i;
    }
    char op = shellat(line, e, limit);
    if (op == '}')
        return e + 1 - i;
    int colon = op == ':';
    if (colon)
        op = shellat(line, e + 1, limit);
    if (length || !op || !strchr(colon ? "-=?+" : "-=?+%#", op)) {
        s->unsure = 1;
        return e - i;
    }
    shellpush(s, op == '-' || op == '+' ? shellbrace : shellbraceother);
    int twice = (op == '%' || op == '#') && shellat(line, e + 1, limit) == op;
    return e + 1 + colon + twice - i;
}

/* A "$" at i and what it starts. In double quotes $' and $" are a plain $
 * before a quote; elsewhere a bare $ would join a word put in after it. */
int shelldollar(shell_scan *s, const char *line, int i, int limit, int quoted)
{
    char next = shellat(line, i + 1, limit);
    if (next == '{')
        return shellparameter(s, line, i, limit);
    if (next == '(') {
        int arith = shellat(line, i + 2, limit) == '(';
        shellpush(s, arith ? shellarith : shellsubst);
        return arith ? 3 : 2;
    }
    if (next == '[')
        s->unsure = 1;           /* bash's old arithmetic */
    else if (!quoted && next == '\'')
        shellpush(s, shellansi);
    else if (!quoted && next == '"')
        shellpush(s, shelldouble);
    else if (!quoted)
        s->dollar = 1;
    return !quoted && (next == '\'' || next == '"') ? 2 : 1;
}

/* A backslash at i: it and the byte it escapes. Right before the limit it
 * would escape the name's own quote. Inside backquotes \\ \` \$ \" are
 * taken off before the inner commands are read: not followed here. */
int shellbackslash(shell_scan *s, const char *line, int i, int limit)
{
    char next = shellat(line, i + 1, limit);
    if (!next || (s->backs && strchr("\\`$\"", next)))
        s->unsure = 1;
    return next ? 2 : 1;
}

/* Quotes, escapes and substitutions: what a word of commands and the word
 * of ${ } share. quoted: the ${ } stands in double quotes, where the two
 * shells take a single quote differently. */
int shellwordbyte(shell_scan *s, const char *line, int i, int limit, int quoted)
{
    char c = line[i];
    if (c == '\\')
        return shellbackslash(s, line, i, limit);
    if (c == '\'' && quoted)
        s->unsure = 1;
    else if (c == '\'')
        shellpush(s, shellsingle);
    else if (c == '"')
        shellpush(s, shelldouble);
    else if (c == '`')
        shellpush(s, shellback);
    else if (c == '$')
        return shelldollar(s, line, i, limit, quoted);
    return 1;
}

/* Whether the word at i is the reserved word "case", whose patterns end
 * in a ")" that a reader of parentheses alone takes for a closing one. */
int shellcase(const char *line, int i, int limit)
{
    return i + 4 < limit && memcmp(line + i, "case", 4) == 0 && shellbreak(line[i + 4]);
}

/* Whether the word at i starts as a variable's name and a "[": bash's
 * element of an array (assigned, or named to declare), whose index it
 * takes as arithmetic, running any $( ) the index holds, quoted or not;
 * a plain word to dash. */
int shellelement(const char *line, int i, int limit)
{
    int e = shellnameend(line, i, limit);
    return e > i && shellnamebyte(line[i], 1) && shellat(line, e, limit) == '[';
}

/* One byte (or more) of commands. */
int shellcodebyte(shell_scan *s, const char *line, int i, int limit)
{
    shell_level *l = shelltop(s);
    char c = line[i], next = shellat(line, i + 1, limit);
    int start = l->wordstart;
    l->wordstart = 0;
    if (s->delimiter == 1 && c != ' ' && c != '\t')
        s->delimiter = 2;
    if (shellbreak(c) && s->delimiter == 2) {
        s->delimiter = 0;
        s->heredoc = 1;
    }
    if (c == '\n' && s->heredoc)
        s->unsure = 1;           /* the text of a here-document */
    if (c == '<' && next == '<') {
        l->wordstart = 1;
        if (shellat(line, i + 2, limit) == '<') {
            s->unsure = 1;       /* bash's here-string, two redirections to dash */
            return 3;
        }
        s->delimiter = 1;
        return shellat(line, i + 2, limit) == '-' ? 3 : 2;
    }
    if (c == '(' && start && next == '(') {
        s->unsure = 1;           /* bash's arithmetic command, subshells to dash */
        return 2;
    }
    if (c == '(' && !start && next != ')')
        s->unsure = 1;           /* bash's list of an array's elements (a=( )), or a
                                  * pattern (@( )); an error to dash */
    if (c == ')' && l->parens == 0) {
        if (l->kind == shellsubst)
            shellpop(s);
        else
            s->unsure = 1;
        return 1;
    }
    if (shellbreak(c)) {
        l->parens += (c == '(') - (c == ')');
        l->wordstart = 1;
        return 1;
    }
    if (start && c == '#') {
        shellpush(s, shellcomment);
        return 1;
    }
    if (start && (shellcase(line, i, limit) || shellelement(line, i, limit)))
        s->unsure = 1;
    return shellwordbyte(s, line, i, limit, 0);
}

/* One byte (or more) of $(( )): quotes and escapes there are read
 * differently by the two shells; parentheses nest. */
int shellarithbyte(shell_scan *s, const char *line, int i, int limit)
{
    shell_level *l = shelltop(s);
    char c = line[i];
    if (c == '(')
        l->parens++;
    else if (c == ')' && l->parens > 0)
        l->parens--;
    else if (c == ')' && shellat(line, i + 1, limit) == ')') {
        shellpop(s);
        return 2;
    } else if (c == ')' || c == '\'' || c == '"' || c == '\\')
        s->unsure = 1;
    else if (c == '`')
        shellpush(s, shellback);
    else if (c == '$')
        return shelldollar(s, line, i, limit, 1);
    return 1;
}

} // namespace

void shellscanstart(shell_scan *s)
{
    *s = {};
    s->levels[0] = {shellcode, 1, 0};
    s->depth = 1;
}

int shellscanstep(shell_scan *s, const char *line, int i, int limit)
{
    char c = line[i];
    s->dollar = 0;
    int kind = shellscankind(s);
    if (c == '`' && s->backs) {
        /* backquotes end at the first bare backquote, whatever is open */
        while (shellscankind(s) != shellback)
            shellpop(s);
        shellpop(s);
        return 1;
    }
    switch (kind) {
    case shellsingle:
        /* inside backquotes a backslash may be taken off before the quote
         * is read; otherwise it is as plain as any byte here */
        if (c == '\\' && s->backs)
            shellbackslash(s, line, i, limit);
        else if (c == '\'')
            shellpop(s);
        return 1;
    case shellansi:
        if (c == '\\')
            s->unsure = 1;       /* where it ends differs between the shells */
        else if (c == '\'')
            shellpop(s);
        return 1;
    case shelldouble:
        if (c == '"') {
            shellpop(s);
            return 1;
        }
        if (c == '\\')
            return shellbackslash(s, line, i, limit);
        if (c == '`')
            shellpush(s, shellback);
        else if (c == '$')
            return shelldollar(s, line, i, limit, 1);
        return 1;
    case shellbrace:
    case shellbraceother:
        if (c == '}') {
            shellpop(s);
            return 1;
        }
        if (c == '{')
            s->unsure = 1;
        return shellwordbyte(s, line, i, limit, s->levels[s->depth - 2].kind == shelldouble);
    case shellarith:
        return shellarithbyte(s, line, i, limit);
    case shellcomment:
        if (c == '\n')
            shellpop(s);
        return 1;
    default:
        return shellcodebyte(s, line, i, limit);
    }
}

int shellscanended(const shell_scan *s)
{
    int open = s->depth - (s->depth == 2 && shellscankind(s) == shellcomment);
    return !s->unsure && !s->delimiter && !s->heredoc && open == 1 && s->levels[0].parens == 0;
}

int shellscankind(const shell_scan *s)
{
    return s->levels[s->depth - 1].kind;
}

/* Commands, a quote among commands, or the word of an unquoted ${name-word}
 * (alone or in one quote) take a word; nothing inside $(( )) does. */
int shellscanslot(const shell_scan *s)
{
    if (s->unsure || s->dollar || s->delimiter)
        return shellslotnone;
    for (int k = 0; k < s->depth; k++)
        if (s->levels[k].kind == shellarith)
            return shellslotnone;
    int t = s->depth - 1, quote = shellslotplain;
    if (s->levels[t].kind == shellsingle || s->levels[t].kind == shelldouble) {
        quote = s->levels[t].kind == shellsingle ? '\'' : '"';
        t--;
    }
    int kind = s->levels[t].kind;
    if (kind == shellbrace && t > 0)
        kind = s->levels[--t].kind;
    if (t < 0 || (kind != shellcode && kind != shellsubst && kind != shellback))
        return shellslotnone;
    return quote;
}

void shellscanword(shell_scan *s)
{
    s->dollar = 0;
    shell_level *l = shelltop(s);
    if (l->kind == shellcode || l->kind == shellsubst || l->kind == shellback)
        l->wordstart = 0;
}

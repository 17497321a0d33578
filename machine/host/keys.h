/* The decoder of raw terminal bytes into DOS key codes and pointer reports
 * (keys.cpp): everything it keeps between reads, and its calls. */
#ifndef MACHINE_HOST_KEYS_H
#define MACHINE_HOST_KEYS_H

#include <stddef.h>
#include <stdint.h>

enum {
    keysinputsize = 256,         /* raw bytes read but not yet decoded */
    keysqueuesize = 64,          /* DOS key codes waiting to be read */
    keyseventsize = 16,          /* pointer reports waiting for the driver */
    keyssequencemax = 32,        /* longer unfinished sequences are dropped */
    keysescapewait = 25,         /* ms of quiet that make a pending ESC Escape */
};

/* One pointer report: the terminal's cell (0-based) and the DOS button
 * bits held after it (bit 0 left, bit 1 right, bit 2 middle). */
struct keys_event {
    int column, row;
    int buttons;
};

/* Everything the decoder knows between reads. */
struct keys_decoder {
    uint8_t input[keysinputsize];        /* raw bytes not yet decoded */
    size_t inputlen;
    uint8_t queue[keysqueuesize];        /* ring of DOS key codes */
    int queuehead, queuelen;
    keys_event events[keyseventsize];    /* reports in arrival order */
    int eventlen;
    int held;                            /* DOS button bits now down */
    uint8_t incomplete;                  /* input ends inside a key's sequence */
    uint8_t skipping;                    /* inside an overlong sequence: dropped */
    uint32_t answers;                    /* device status answers seen (ESC [ 0 n) */
};

void keysreset(keys_decoder *d);
/* Takes raw bytes, as many as there is room for; returns how many. */
size_t keysput(keys_decoder *d, const uint8_t *bytes, size_t n);
/* Decodes every complete key and report; an unfinished sequence stays. */
void keysdecode(keys_decoder *d);
/* Nothing followed an unfinished sequence within the wait: a lone ESC is
 * the Escape key, anything else is dropped. */
void keysexpire(keys_decoder *d);
int keyswaiting(const keys_decoder *d);
int keysread(keys_decoder *d);           /* the next key code; -1 when none */
/* The oldest pointer report into e; 0 when there is none. */
int keysevent(keys_decoder *d, keys_event *e);

#endif

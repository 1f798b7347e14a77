/* Waiting for the next thing to do without running: the processor dozes until a display field begins or
   the audio DMA takes a buffer. */
#ifndef DEMO_DOZE_H
#define DEMO_DOZE_H

/* Puts the wake handler on the external and decrementer interrupts and lets those devices interrupt. */
void doze_start(void);
/* Dozes until an interrupt; returns with interrupts off. */
void doze(void);

#endif

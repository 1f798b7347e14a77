# The demo's handler for the external and decrementer interrupts, copied to their vectors: it only wakes
# the processor from its doze. It returns with interrupts off and leaves the device's interrupt raised, for
# the main loop to look at and acknowledge.
	.section .text
	.globl	wake_handler_start
	.globl	wake_handler_end
wake_handler_start:
	mtsprg	0, 3
	mfsrr1	3
	rlwinm	3, 3, 0, 17, 15		# MSR[EE] off on return
	mtsrr1	3
	mfsprg	3, 0
	rfi
wake_handler_end:
	.section .note.GNU-stack, "", @progbits

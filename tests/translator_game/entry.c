/* A program that only carries the game pages. */
int main(void) { return 0; }

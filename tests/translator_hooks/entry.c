/* A program that only carries the menu pages. */
int main(void) { return 0; }

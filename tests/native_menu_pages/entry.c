/* A synthetic menu: two frames, each with a view and the same picture pane drawn twice. */
void menu_frames(void);

int main(void) {
  menu_frames();
  return 0;
}

// Quendril: the bulletin-menu door.
int main() { return 0; }

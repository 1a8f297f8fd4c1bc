// Linked with the whole game library and only what the library itself names:
// the link fails when any of its objects needs the kit's terminal or serial code.
int main() { return 0; }

// Linked with every object of the lower rooms and nothing above them: the link
// fails when a lower room calls a higher one.
int main() { return 0; }

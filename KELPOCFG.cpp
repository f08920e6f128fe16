// Placeholder entry until the console and screens land.
int main() { return 0; }

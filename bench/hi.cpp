// The smallest C++ program to compare memory with: it prints "hi".
#include <iostream>

int main() { std::cout << "hi\n"; }

// A C++ program that does nothing: the start-up every program pays.
int main() {}

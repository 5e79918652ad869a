// Torvane: the table client. Until the application object exists it starts and ends cleanly.
int main() { return 0; }

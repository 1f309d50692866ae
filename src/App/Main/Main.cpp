// Process entry of Ov.exe.
int main() {
    return 0;
}

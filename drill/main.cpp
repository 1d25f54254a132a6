// tallymoor-drill: practice the best play of a table's rules, every answer scored by its cost.
int main() {
    return 0;
}

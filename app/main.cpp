#include "app/startup.h"

int main(int argc, char** argv) {
    return static_cast<int>(RunQuelt(argc, argv));
}

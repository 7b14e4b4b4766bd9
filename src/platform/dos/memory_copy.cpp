// memcpy, memmove and memset for the .COM images: g++ may call them for copies and fills of
// its own even in freestanding code. Built without LTO (cmake/dos.cmake), so that calls which
// code generation makes up late still find them; unused, --gc-sections drops them.
#include <cstddef>

extern "C" {

void* memcpy(void* to, const void* from, std::size_t size) {
    void* const result = to;
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(size) : : "memory");
    return result;
}

void* memmove(void* to, const void* from, std::size_t size) {
    if (static_cast<const char*>(from) >= static_cast<char*>(to))
        return memcpy(to, from, size);
    void* const result = to;
    char* last_to = static_cast<char*>(to) + size - 1;
    const char* last_from = static_cast<const char*>(from) + size - 1;
    asm volatile("std\n\trep movsb\n\tcld"
                 : "+D"(last_to), "+S"(last_from), "+c"(size)
                 :
                 : "memory");
    return result;
}

void* memset(void* to, int value, std::size_t size) {
    void* const result = to;
    asm volatile("rep stosb" : "+D"(to), "+c"(size) : "a"(value) : "memory");
    return result;
}

} // extern "C"

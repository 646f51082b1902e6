// jemalloc's options for our programs, read when it starts (the environment's
// MALLOC_CONF still adds to them).
//
// retain:false - address space that jemalloc no longer uses goes back to the
// system, as the C library's allocator gives back its large blocks. By
// default jemalloc keeps it mapped for later use: a buffer grown by doubling
// to 1 GiB then leaves about as much again behind, so that libqpdf, which
// decodes a whole object stream or cross-reference stream into one growing
// buffer and copies it once, took five times the stream's size in address
// space where qpdf's own program takes two. Under a limit on the address
// space (ulimit -v, a container's) a source that qpdf reads then lost
// objects. Blocks above jemalloc's oversize threshold (8 MiB) are purged as
// soon as they are freed, so they are unmapped at once; the small objects of
// page imports live in slabs that are reused and never reach the system.
extern "C" {
// jemalloc reads this variable by name; its address must be taken by no one else.
extern const char* malloc_conf;
const char* malloc_conf = "retain:false";
}

/* Added to the linker's own script: the DWARF unwind tables that the
   C runtime's and zlib's prebuilt objects bring are dropped. The programs
   are built without exceptions, so nothing ever unwinds through them. */
SECTIONS { /DISCARD/ : { *(.eh_frame) } }
INSERT BEFORE .text;

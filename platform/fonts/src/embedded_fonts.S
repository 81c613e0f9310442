/* The three faces held in the program, taken whole from the installed Debian
   font packages when the library is built. */
    .section .rodata.plat_fonts, "a"
    .balign 16
    .globl plat_fonts_inter_regular_begin, plat_fonts_inter_regular_end
plat_fonts_inter_regular_begin:
    .incbin "/usr/share/fonts/opentype/inter/Inter-Regular.otf"
plat_fonts_inter_regular_end:
    .balign 16
    .globl plat_fonts_dejavu_sans_begin, plat_fonts_dejavu_sans_end
plat_fonts_dejavu_sans_begin:
    .incbin "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
plat_fonts_dejavu_sans_end:
    .balign 16
    .globl plat_fonts_liberation_mono_begin, plat_fonts_liberation_mono_end
plat_fonts_liberation_mono_begin:
    .incbin "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"
plat_fonts_liberation_mono_end:
    .section .note.GNU-stack, "", @progbits

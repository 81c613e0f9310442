" comment
nnoremap <leader>x :call Foo()<CR>
let g:x = v:true # note

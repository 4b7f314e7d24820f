" Tarsel programs and include files. (Vim's own table takes *.txi for another format, so
" that one is set outright.)
au BufRead,BufNewFile *.tx,*.txw,*.txu setfiletype tarsel
au BufRead,BufNewFile *.txi set filetype=tarsel
" A script without extension that starts with #!/usr/bin/env tx.
au BufRead * if getline(1) =~# '^#!.*\<tx\>' | setfiletype tarsel | endif

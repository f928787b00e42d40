* table.asm - looks a value up in a table of squares and stores it,
* showing fcb/fdb data, rmb storage, equ constants and a cycle listing.
        opt c
count   equ 16
        org $0040
index   rmb 1
result  rmb 2

        org $E000
main    ldab index          direct page operand
        cmpb #count
        bhs done            out of the table: leave result alone
        aslb                two bytes per entry
        ldx #squares
        abx
        ldd 0,x
        std result
done    bra *

squares fdb 0,1,4,9,16,25,36,49,64,81,100,121,144,169,196,225
name    fcc 'squares'
        fcb 0
